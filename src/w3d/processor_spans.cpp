#include "w3d/processor_spans.h"
#include <cstring>
#include <vector>
#include "common/gl.h"
#include "w3d/processor_memory.h"
#include "w3d/processor_pixel_store.h"
#include "w3d/renderer.h"
#include "w3d/spans.h"

namespace {

bool span_count_ok(uint32_t n) { return n != 0 && n <= kW3dMaxSpan; }

// Pixel centre of column or row `start + offset`, the sum wrapping as i32.
float pixel_centre(uint32_t start, uint32_t offset) {
  return float(int32_t(start + offset)) + 0.5f;
}

// Reads one row of n values into `out`, which holds exactly n.
void read_row(int32_t x, int32_t y, uint32_t n, GLenum format, GLenum type, void* out) {
  PixelStoreAside aside = set_pixel_store_aside(true);
  glReadPixels(x, y, int32_t(n), 1, format, type, out);
  restore_pixel_store(aside);
}

// A mask byte of 0, or one that cannot be read, skips its element.
bool masked_out(AddressResolver resolve, uint32_t mask, uint32_t i) {
  return mask != 0 && guest_u8(resolve, mask + i) == 0;
}

}  // namespace

// Depths come back as z in -1..1, the inverse of the span write.
void w3d_read_depth_span(const CommandView& view, uint32_t*) {
  int32_t x = int32_t(view.word(1));
  int32_t y = int32_t(view.word(2));
  uint32_t n = view.word(3);
  uint32_t results = view.word(4);
  if (!span_count_ok(n)) return;
  std::vector<float> depths(n, 0.0f);
  read_row(x, y, n, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t address = results + 8 * i;
    if (address == 0) continue;
    auto* out = static_cast<uint8_t*>(resolve_range(view.resolve, address, 8));
    if (!out) continue;
    double d = depths[i];
    double z = d + d - 1.0;
    uint64_t bits;
    std::memcpy(&bits, &z, 8);
    store_be32(out, uint32_t(bits >> 32));
    store_be32(out + 4, uint32_t(bits));
  }
}

void w3d_read_stencil_span(const CommandView& view, uint32_t*) {
  int32_t x = int32_t(view.word(1));
  int32_t y = int32_t(view.word(2));
  uint32_t n = view.word(3);
  uint32_t results = view.word(4);
  if (!span_count_ok(n)) return;
  std::vector<uint32_t> values(n, 0);
  read_row(x, y, n, GL_STENCIL_INDEX, GL_UNSIGNED_INT, values.data());
  for (uint32_t i = 0; i < n; ++i) put_guest_u32(view.resolve, results + 4 * i, values[i]);
}

void w3d_write_depth_span(const CommandView& view, uint32_t*) {
  uint32_t x = view.word(1);
  uint32_t y = view.word(2);
  uint32_t n = view.word(3);
  uint32_t depths = view.word(4);
  uint32_t mask = view.word(5);
  if (!span_count_ok(n)) return;
  std::vector<float> points;
  points.reserve(3 * size_t(n));
  for (uint32_t i = 0; i < n; ++i) {
    if (masked_out(view.resolve, mask, i)) continue;
    double z = guest_f64(view.resolve, depths + 8 * i);
    points.push_back(pixel_centre(x, i));
    points.push_back(pixel_centre(y, 0));
    points.push_back(float((z + 1.0) * 0.5));
  }
  if (!points.empty()) draw_depth_points(int32_t(points.size() / 3), points.data());
}

// One row of mask bytes applies to every row of the block.
void w3d_write_stencil_block(const CommandView& view, uint32_t*) {
  uint32_t x = view.word(1);
  uint32_t y = view.word(2);
  uint32_t width = view.word(3);
  uint32_t height = view.word(4);
  uint32_t size = view.word(5);
  uint32_t values_address = view.word(6);
  uint32_t mask = view.word(7);
  if ((size != 1 && size != 2 && size != 4) || height == 0 ||
      uint64_t(width) * uint64_t(height) > kW3dMaxStencilBlock)
    return;
  std::vector<float> positions;
  std::vector<int32_t> values;
  for (uint32_t r = 0; r < height; ++r) {
    for (uint32_t i = 0; i < width; ++i) {
      if (masked_out(view.resolve, mask, i)) continue;
      uint32_t address = values_address + (r * width + i) * size;
      uint32_t value = size == 1   ? guest_u8(view.resolve, address)
                       : size == 2 ? guest_u16(view.resolve, address)
                                   : guest_u32(view.resolve, address);
      positions.push_back(pixel_centre(x, i));
      positions.push_back(pixel_centre(y, r));
      values.push_back(int32_t(value & 0xFF));
    }
  }
  if (!values.empty()) draw_stencil_points(int32_t(values.size()), positions.data(), values.data());
}

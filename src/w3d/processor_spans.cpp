#include "w3d/processor_spans.h"
#include <algorithm>
#include <vector>
#include "common/be.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "host/context.h"
#include "w3d/processor_memory.h"
#include "w3d/processor_pixel_store.h"
#include "w3d/renderer.h"
#include "w3d/renderer_spans.h"

namespace {

bool span_count_ok(uint32_t n) { return n != 0 && n <= kW3dMaxSpan; }

// Pixel centre of column or row `start + offset`, the sum wrapping as i32.
float pixel_centre(uint32_t start, uint32_t offset) {
  return float(int32_t(start + offset)) + 0.5f;
}

// The values of a span read that lie in the framebuffer: `count` of them
// from value `first` on. Only they are read from GL: a row far outside (near
// the 32-bit limits) can overflow the driver's own clipping.
struct SpanPart {
  uint32_t first = 0;
  uint32_t count = 0;
};

SpanPart framebuffer_part(int32_t x, int32_t y, uint32_t n) {
  int32_t width = 0, height = 0;
  if (!current_framebuffer_size(width, height) || y < 0 || y >= height) return {};
  const int64_t begin = std::max<int64_t>(x, 0);
  const int64_t end = std::min<int64_t>(int64_t(x) + n, width);
  if (begin >= end) return {};
  return {uint32_t(begin - x), uint32_t(end - begin)};
}

// Draws the pending batch, then reads the row's n values: zero where the
// pixel lies outside the framebuffer or GL writes none, what GL reads for
// the part inside it.
template <typename T>
std::vector<T> read_row(int32_t x, int32_t y, uint32_t n, GLenum format, GLenum type) {
  flush_batch();
  std::vector<T> values(n, T(0));
  const SpanPart part = framebuffer_part(x, y, n);
  if (part.count == 0) return values;
  PixelStoreAside aside = set_pixel_store_aside(true);
  glReadPixels(x + int32_t(part.first), y, int32_t(part.count), 1, format, type,
               values.data() + part.first);
  restore_pixel_store(aside);
  return values;
}

// A mask byte of 0, or one that cannot be read, skips its element.
bool masked_out(AddressResolver resolve, uint32_t mask, uint32_t i) {
  return mask != 0 && guest_u8(resolve, mask + i) == 0;
}

}  // namespace

// Depths come back as z in -1..1, the inverse of the span write.
void w3d_read_depth_span(const CommandView& view, uint32_t*) {
  int32_t x = int32_t(view.word(W3dReadDepthSpan::kX));
  int32_t y = int32_t(view.word(W3dReadDepthSpan::kY));
  uint32_t n = view.word(W3dReadDepthSpan::kCount);
  uint32_t results = view.word(W3dReadDepthSpan::kResults);
  if (!span_count_ok(n)) return;
  const std::vector<float> depths = read_row<float>(x, y, n, GL_DEPTH_COMPONENT, GL_FLOAT);
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t address = results + 8 * i;
    if (address == 0) continue;
    auto* out = static_cast<uint8_t*>(resolve_range(view.resolve, address, 8));
    if (!out) continue;
    double d = depths[i];
    store_be_f64(out, d + d - 1.0);
  }
}

void w3d_read_stencil_span(const CommandView& view, uint32_t*) {
  int32_t x = int32_t(view.word(W3dReadStencilSpan::kX));
  int32_t y = int32_t(view.word(W3dReadStencilSpan::kY));
  uint32_t n = view.word(W3dReadStencilSpan::kCount);
  uint32_t results = view.word(W3dReadStencilSpan::kResults);
  if (!span_count_ok(n)) return;
  const std::vector<uint32_t> values =
      read_row<uint32_t>(x, y, n, GL_STENCIL_INDEX, GL_UNSIGNED_INT);
  for (uint32_t i = 0; i < n; ++i) put_guest_u32(view.resolve, results + 4 * i, values[i]);
}

void w3d_write_depth_span(const CommandView& view, uint32_t*) {
  uint32_t x = view.word(W3dWriteDepthSpan::kX);
  uint32_t y = view.word(W3dWriteDepthSpan::kY);
  uint32_t n = view.word(W3dWriteDepthSpan::kCount);
  uint32_t depths = view.word(W3dWriteDepthSpan::kDepths);
  uint32_t mask = view.word(W3dWriteDepthSpan::kMask);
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
  uint32_t x = view.word(W3dWriteStencilBlock::kX);
  uint32_t y = view.word(W3dWriteStencilBlock::kY);
  uint32_t width = view.word(W3dWriteStencilBlock::kWidth);
  uint32_t height = view.word(W3dWriteStencilBlock::kHeight);
  uint32_t size = view.word(W3dWriteStencilBlock::kValueSize);
  uint32_t values_address = view.word(W3dWriteStencilBlock::kValues);
  uint32_t mask = view.word(W3dWriteStencilBlock::kMask);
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

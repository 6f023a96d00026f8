#include "offscreen/picture_write.h"
#include <algorithm>
#include "offscreen/pixel_formats.h"

namespace {

// Rows resolved ahead of their conversion: long upward runs of source (a
// megabyte at 1080p) for the prefetcher, 128 pointers on the stack (1 KB on
// x86-64, 512 bytes on x86).
// Measured at 640 x 480 with cold caches, 32 rows left the 16-bit formats
// about 10 % slower than 128.
constexpr int kRowBlock = 128;

// Whether a block's resolved rows lie apart, so that the order they are
// written in cannot show: the non-null pointers step one way, up (a top-down
// bitmap) or down (a bottom-up one), each at least a row's bytes from the
// one before. Rows that share bytes (a bytes per row shorter than a row, or
// one that wraps back into earlier rows) fail it, and are written in
// increasing order so that a shared byte holds what the last row wrote.
bool rows_apart(uint8_t* const* rows, int64_t count, uint64_t row_bytes) {
  int direction = 0;  // 1 up, -1 down, 0 not known yet
  uintptr_t previous = 0;
  bool any = false;
  for (int64_t i = 0; i < count; ++i) {
    if (!rows[i]) continue;
    const uintptr_t p = reinterpret_cast<uintptr_t>(rows[i]);
    if (any) {
      if (direction >= 0 && p > previous && p - previous >= row_bytes) direction = 1;
      else if (direction <= 0 && p < previous && previous - p >= row_bytes) direction = -1;
      else return false;
    }
    previous = p;
    any = true;
  }
  return true;
}

}  // namespace

void write_picture(const uint8_t* picture, int32_t width, int32_t height,
                   const ReadBackTarget& block, AddressResolver resolve) {
  const uint32_t bpp = pixel_format_bytes_per_pixel(block.pixel_format);
  RowConverter convert = row_converter(block.pixel_format);
  if (bpp == 0 || !convert) return;

  // Every word is the guest's: exact signed arithmetic, so that values near
  // the 32-bit limits clip instead of wrapping into the picture or the bitmap.
  const int64_t x = block.x, y = block.y;
  const int64_t c0 = x < 0 ? -x : 0;
  const int64_t r0 = y < 0 ? -y : 0;
  int64_t c1 = std::min<int64_t>(block.width, width);
  if (x + c1 > block.bitmap_width) c1 = int64_t(block.bitmap_width) - x;
  int64_t r1 = std::min<int64_t>(block.height, height);
  if (y + r1 > block.bitmap_height) r1 = int64_t(block.bitmap_height) - y;
  const int64_t n = c1 - c0;
  // Only reached with a non-negative value: n > 0 implies c0 < c1 <= width.
  const uint64_t row_bytes = n > 0 ? uint64_t(n) * bpp : 0;
  const size_t source_row = size_t(width) * 4;

  // The pack buffer holds the picture bottom row first, so bitmap rows in
  // increasing order read it downwards, which the hardware prefetcher does
  // not follow. A block of rows is resolved first, in increasing order as
  // the bitmap wants, and then converted bottom row first, reading the
  // source upwards, unless its rows may share bytes. No memory is allocated:
  // the block's pointers live here.
  uint8_t* out[kRowBlock];
  for (int64_t first = r0; first < r1; first += kRowBlock) {
    const int64_t end = std::min<int64_t>(r1, first + kRowBlock);
    for (int64_t r = first; r < end; ++r) {
      // Emulated addresses wrap modulo 2^32 like the guest's own arithmetic.
      const uint32_t address = block.base_address + uint32_t(y + r) * block.bytes_per_row +
                               uint32_t(x + c0) * bpp;
      // The whole row through one pointer: all of it backed and contiguous,
      // or the row is skipped.
      out[r - first] = static_cast<uint8_t*>(resolve_range(resolve, address, row_bytes));
    }
    if (n <= 0) continue;
    const int64_t count = end - first;
    const bool bottom_row_first = rows_apart(out, count, row_bytes);
    for (int64_t i = 0; i < count; ++i) {
      const int64_t r = bottom_row_first ? end - 1 - i : first + i;
      if (!out[r - first]) continue;
      const uint8_t* row = picture + size_t(height - 1 - r) * source_row + size_t(c0) * 4;
      convert(row, out[r - first], size_t(n));
    }
  }
}

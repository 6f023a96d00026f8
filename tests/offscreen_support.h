// Pictures drawn into an offscreen context and the emulated bitmaps they are
// read back into, for the read-back tests.
#pragma once
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "offscreen/pixel_formats.h"
#include "test_host.h"

namespace offscreen_test {

constexpr uint8_t kFill = 0xEE;

// A picture as the emulated program sees it: top row first, B G R A pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;
  const uint8_t* pixel(int column, int row) const { return &bgra[(size_t(row) * width + column) * 4]; }
  uint8_t* pixel(int column, int row) { return &bgra[(size_t(row) * width + column) * 4]; }
};

// Every pixel different, so that a pixel in the wrong place shows.
inline Picture make_picture(int width, int height, uint8_t seed) {
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int r = 0; r < height; ++r)
    for (int j = 0; j < width; ++j) {
      uint8_t* q = p.pixel(j, r);
      q[0] = uint8_t(seed + 17 * j);
      q[1] = uint8_t(0x40 + 29 * r);
      q[2] = uint8_t(seed * 3 + j * r);
      q[3] = 0xFF;
    }
  return p;
}

// Draws the picture pixel for pixel at the top left of the current legacy
// context's framebuffer (its top row at the framebuffer's top).
inline void draw_picture_legacy(const Picture& p, int framebuffer_height) {
  std::vector<uint8_t> bottom_up(p.bgra.size());
  for (int r = 0; r < p.height; ++r)
    std::memcpy(&bottom_up[size_t(p.height - 1 - r) * p.width * 4], p.pixel(0, r), size_t(p.width) * 4);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, p.width, framebuffer_height);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The bottom-left corner of the picture lands on window row H - height.
  glRasterPos2f(-1.0f, -1.0f + 2.0f * float(framebuffer_height - p.height) / float(framebuffer_height));
  glDrawPixels(p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());
}

// Paints with clears only (any profile): `a` everywhere, `b` on the top row,
// `c` on the left column below it. Returns the picture that makes.
inline Picture paint_with_clears(int width, int height, uint32_t a, uint32_t b, uint32_t c) {
  auto clear = [](uint32_t rgb) {
    glClearColor(float(rgb >> 16 & 0xFF) / 255.0f, float(rgb >> 8 & 0xFF) / 255.0f,
                 float(rgb & 0xFF) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  };
  glDisable(GL_SCISSOR_TEST);
  clear(a);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, height - 1, width, 1);
  clear(b);
  glScissor(0, 0, 1, height - 1);
  clear(c);
  glDisable(GL_SCISSOR_TEST);
  Picture p{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (int r = 0; r < height; ++r)
    for (int j = 0; j < width; ++j) {
      const uint32_t rgb = r == 0 ? b : j == 0 ? c : a;
      uint8_t* q = p.pixel(j, r);
      q[0] = uint8_t(rgb);
      q[1] = uint8_t(rgb >> 8);
      q[2] = uint8_t(rgb >> 16);
      q[3] = 0xFF;
    }
  return p;
}

// A bitmap in emulated memory, filled with kFill, with `slack` bytes past
// each row's last pixel.
struct Bitmap {
  uint32_t base = 0, bytes_per_row = 0, code = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bytes() const {
    const uint8_t* p = th::guest().host(base);
    return std::vector<uint8_t>(p, p + size_t(bytes_per_row) * height);
  }
};

inline Bitmap make_bitmap(uint32_t code, int32_t width, int32_t height, uint32_t slack = 3) {
  Bitmap b;
  b.code = code;
  b.width = width;
  b.height = height;
  b.bytes_per_row = uint32_t(width) * pixel_format_bytes_per_pixel(code) + slack;
  b.base = th::guest().alloc(b.bytes_per_row * uint32_t(height));
  std::memset(th::guest().host(b.base), kFill, size_t(b.bytes_per_row) * height);
  return b;
}

// The nine big-endian words of a read-back target, placed in emulated memory.
inline uint32_t place_target(const Bitmap& b, int32_t x, int32_t y, int32_t width, int32_t height,
                             uint32_t code_override = 0) {
  return th::guest().place_words({b.base, b.bytes_per_row, code_override ? code_override : b.code,
                                  uint32_t(b.width), uint32_t(b.height), uint32_t(x), uint32_t(y),
                                  uint32_t(width), uint32_t(height)});
}

// The bitmap holds the picture placed at (x, y), cut to width × height and
// to the bitmap, and kFill everywhere else.
inline ::testing::AssertionResult holds(const Bitmap& b, const Picture& p, int32_t x, int32_t y,
                                        int32_t width, int32_t height) {
  const uint32_t bpp = pixel_format_bytes_per_pixel(b.code);
  std::vector<uint8_t> want(size_t(b.bytes_per_row) * b.height, kFill);
  for (int r = 0; r < std::min(height, p.height); ++r)
    for (int j = 0; j < std::min(width, p.width); ++j) {
      const int bx = x + j, by = y + r;
      if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) continue;
      convert_pixel(b.code, p.pixel(j, r), &want[size_t(by) * b.bytes_per_row + size_t(bx) * bpp]);
    }
  const std::vector<uint8_t> got = b.bytes();
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i])
      return ::testing::AssertionFailure()
             << "bitmap row " << i / b.bytes_per_row << " byte " << i % b.bytes_per_row << ": 0x"
             << std::hex << int(got[i]) << " instead of 0x" << int(want[i]);
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult untouched(const Bitmap& b) {
  const std::vector<uint8_t> got = b.bytes();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != kFill)
      return ::testing::AssertionFailure() << "bitmap byte " << i << " was written";
  return ::testing::AssertionSuccess();
}

}  // namespace offscreen_test

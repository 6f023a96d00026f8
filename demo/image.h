// Pictures as the demo sees them: decoded from emulated bitmaps or from the
// library's BMP captures, checked for content and written as PNG files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace demo {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // rows top-down, 3 bytes per pixel

  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Decodes a bitmap in emulated memory written by the read-back in one of the
// pixel formats 2 to 13; an empty image for any other code.
Image decode_bitmap(uint32_t base, uint32_t bytes_per_row, uint32_t format, int width, int height);

// A 24-bit bottom-up BMP file as the library's captures write them.
bool read_bmp(const std::string& path, Image& out);

bool write_png(const std::string& path, const Image& image);

// Empty when the picture has content; otherwise why it looks blank.
std::string blank_reason(const Image& image);

// Pixels inside [x0, x1) x [y0, y1) (clipped to the picture) that match.
size_t count_pixels(const Image& image, int x0, int y0, int x1, int y1,
                    const std::function<bool(const uint8_t*)>& match);

}  // namespace demo

/*
 * Turns pixels into top-down 8-bit RGB Images and judges them. decode_bitmap walks a bitmap in
 * emulated memory row by row through th::guest().host, decoding each pixel with the kFormats entry
 * for its format code. read_bmp does the same for a 24-bit BMP file that it reads whole into
 * memory. blank_reason and count_pixels then inspect an Image from either source, and the scenes
 * use them to accept or reject what was drawn.
 */
#include "image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "test_host.h"

namespace demo {

namespace {

// Widens a 5-bit field to 8 bits by repeating its top bits in the low ones, so 0 maps to 0 and 31
// to 255, while 16 gives 128 | 4 = 132.
uint8_t expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
// The 6-bit version: 63 gives 252 | 3 = 255.
uint8_t expand6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }

// The 16-bit layouts: which field holds red and which blue, and how wide green is.
void unpack16(uint32_t v, bool green6, bool red_high, uint8_t* rgb) {
  // With a 6-bit green the fields sit 5-6-5 from bit 15 down; otherwise they sit 5-5-5 in bits 14
  // to 0 and bit 15 is ignored. For example, 0xF800 with green6 and red_high gives high 31, so red
  // is 255 and green and blue are 0.
  uint32_t high = green6 ? (v >> 11) & 31 : (v >> 10) & 31;
  uint32_t green = green6 ? (v >> 5) & 63 : (v >> 5) & 31;
  uint32_t low = v & 31;
  rgb[0] = expand5(red_high ? high : low);
  rgb[1] = green6 ? expand6(green) : expand5(green);
  rgb[2] = expand5(red_high ? low : high);
}

// One pixel of each read-back format, from its bytes in address order.
struct PixelFormat {
  // Distance between pixels in a row, in bytes; decode reads that many and writes three RGB bytes.
  int bytes;
  void (*decode)(const uint8_t* p, uint8_t* rgb);
};

void set3(uint8_t* rgb, uint8_t r, uint8_t g, uint8_t b) {
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
}

// Indexed by format code minus 2, so the order must follow the codes in the comments. The 16-bit
// entries differ in byte order, in green width and in which end holds red.
const PixelFormat kFormats[] = {
    /* 2 */ {3, [](const uint8_t* p, uint8_t* c) { set3(c, p[0], p[1], p[2]); }},
    /* 3 */ {3, [](const uint8_t* p, uint8_t* c) { set3(c, p[2], p[1], p[0]); }},
    /* 4 */ {2, [](const uint8_t* p, uint8_t* c) { unpack16(p[0] | p[1] << 8, true, true, c); }},
    /* 5 */ {2, [](const uint8_t* p, uint8_t* c) { unpack16(p[0] | p[1] << 8, false, true, c); }},
    /* 6 */ {4, [](const uint8_t* p, uint8_t* c) { set3(c, p[1], p[2], p[3]); }},
    /* 7 */ {4, [](const uint8_t* p, uint8_t* c) { set3(c, p[3], p[2], p[1]); }},
    /* 8 */ {4, [](const uint8_t* p, uint8_t* c) { set3(c, p[0], p[1], p[2]); }},
    /* 9 */ {4, [](const uint8_t* p, uint8_t* c) { set3(c, p[2], p[1], p[0]); }},
    /* 10 */ {2, [](const uint8_t* p, uint8_t* c) { unpack16(p[0] << 8 | p[1], true, true, c); }},
    /* 11 */ {2, [](const uint8_t* p, uint8_t* c) { unpack16(p[0] << 8 | p[1], false, true, c); }},
    /* 12 */ {2, [](const uint8_t* p, uint8_t* c) { unpack16(p[0] | p[1] << 8, true, false, c); }},
    /* 13 */ {2, [](const uint8_t* p, uint8_t* c) { unpack16(p[0] | p[1] << 8, false, false, c); }},
};

}  // namespace

Image decode_bitmap(uint32_t base, uint32_t bytes_per_row, uint32_t format, int width,
                    int height) {
  Image image;
  // An unknown code or an empty size returns a default Image with no pixels, which blank_reason
  // reports as no picture.
  if (format < 2 || format > 13 || width <= 0 || height <= 0) return image;
  const PixelFormat& f = kFormats[format - 2];
  image.width = width;
  image.height = height;
  image.rgb.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Each row is mapped on its own because bytes_per_row may be larger than width times the pixel
    // size.
    const uint8_t* row = th::guest().host(base + uint32_t(y) * bytes_per_row);
    for (int x = 0; x < width; ++x) f.decode(row + x * f.bytes, &image.rgb[(size_t(y) * width + x) * 3]);
  }
  return image;
}

bool read_bmp(const std::string& path, Image& out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file yields no bytes and fails here; 54 bytes cover the file and info headers read
  // below.
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
  auto le32 = [&](size_t o) {
    return uint32_t(file[o]) | uint32_t(file[o + 1]) << 8 | uint32_t(file[o + 2]) << 16 |
           uint32_t(file[o + 3]) << 24;
  };
  int32_t width = int32_t(le32(18)), height = int32_t(le32(22));
  uint32_t offset = le32(10);
  if (width <= 0 || height <= 0 || (file[28] | file[29] << 8) != 24) return false;
  // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and gets a stride of 16.
  size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (offset + stride * size_t(height) > file.size()) return false;
  out.width = width;
  out.height = height;
  out.rgb.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // A positive height means the bottom row comes first, so output row y is file row height-1-y;
    // each pixel is stored blue, green, red.
    const uint8_t* row = &file[offset + stride * size_t(height - 1 - y)];
    for (int x = 0; x < width; ++x) set3(&out.rgb[(size_t(y) * width + x) * 3], row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  return true;
}

std::string blank_reason(const Image& image) {
  if (image.rgb.empty()) return "no picture";
  // Counts every pixel's colour, packed as 0xRRGGBB, so the map's size is the number of distinct
  // colours.
  std::map<uint32_t, size_t> colours;
  size_t pixels = size_t(image.width) * image.height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = &image.rgb[i * 3];
    ++colours[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
  }
  size_t most = 0;
  for (const auto& c : colours) most = std::max(most, c.second);
  char text[160];
  if (colours.size() < 16) {
    std::snprintf(text, sizeof text, "only %zu colours in the picture", colours.size());
    return text;
  }
  // Over 90% of the pixels in one colour also counts as blank: 91 of 100 gives 9100 > 9000, and
  // the text says 91%.
  if (most * 100 > pixels * 90) {
    std::snprintf(text, sizeof text, "one colour covers %zu%% of the picture", most * 100 / pixels);
    return text;
  }
  return "";
}

size_t count_pixels(const Image& image, int x0, int y0, int x1, int y1,
                    const std::function<bool(const uint8_t*)>& match) {
  size_t n = 0;
  // The bounds clip to the picture, so a rectangle wholly outside it, or one with x1 <= x0, counts
  // nothing.
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
      if (match(image.at(x, y))) ++n;
  return n;
}

}  // namespace demo

#include "image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

#include "test_host.h"

namespace demo {

namespace {

uint8_t expand5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
uint8_t expand6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }

// The 16-bit layouts: which field holds red and which blue, and how wide green is.
void unpack16(uint32_t v, bool green6, bool red_high, uint8_t* rgb) {
  uint32_t high = green6 ? (v >> 11) & 31 : (v >> 10) & 31;
  uint32_t green = green6 ? (v >> 5) & 63 : (v >> 5) & 31;
  uint32_t low = v & 31;
  rgb[0] = expand5(red_high ? high : low);
  rgb[1] = green6 ? expand6(green) : expand5(green);
  rgb[2] = expand5(red_high ? low : high);
}

// One pixel of each read-back format, from its bytes in address order.
struct PixelFormat {
  int bytes;
  void (*decode)(const uint8_t* p, uint8_t* rgb);
};

void set3(uint8_t* rgb, uint8_t r, uint8_t g, uint8_t b) {
  rgb[0] = r;
  rgb[1] = g;
  rgb[2] = b;
}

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

uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 24));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_be32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(&out[start], out.size() - start));
}

}  // namespace

Image decode_bitmap(uint32_t base, uint32_t bytes_per_row, uint32_t format, int width,
                    int height) {
  Image image;
  if (format < 2 || format > 13 || width <= 0 || height <= 0) return image;
  const PixelFormat& f = kFormats[format - 2];
  image.width = width;
  image.height = height;
  image.rgb.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = th::guest().host(base + uint32_t(y) * bytes_per_row);
    for (int x = 0; x < width; ++x) f.decode(row + x * f.bytes, &image.rgb[(size_t(y) * width + x) * 3]);
  }
  return image;
}

bool read_bmp(const std::string& path, Image& out) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return false;
  auto le32 = [&](size_t o) {
    return uint32_t(file[o]) | uint32_t(file[o + 1]) << 8 | uint32_t(file[o + 2]) << 16 |
           uint32_t(file[o + 3]) << 24;
  };
  int32_t width = int32_t(le32(18)), height = int32_t(le32(22));
  uint32_t offset = le32(10);
  if (width <= 0 || height <= 0 || (file[28] | file[29] << 8) != 24) return false;
  size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (offset + stride * size_t(height) > file.size()) return false;
  out.width = width;
  out.height = height;
  out.rgb.resize(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &file[offset + stride * size_t(height - 1 - y)];
    for (int x = 0; x < width; ++x) set3(&out.rgb[(size_t(y) * width + x) * 3], row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
  return true;
}

// The pixel data goes into stored (uncompressed) deflate blocks: no
// compressor to carry, and every viewer reads it.
bool write_png(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  std::vector<uint8_t> raw;
  size_t row_bytes = size_t(image.width) * 3;
  raw.reserve((row_bytes + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), image.rgb.begin() + long(y * row_bytes), image.rgb.begin() + long((y + 1) * row_bytes));
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    size_t n = std::min<size_t>(65535, raw.size() - pos);
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
    pos += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(z, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put_be32(ihdr, uint32_t(image.width));
  put_be32(ihdr, uint32_t(image.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", z);
  chunk(png, "IEND", {});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  return bool(out);
}

std::string blank_reason(const Image& image) {
  if (image.rgb.empty()) return "no picture";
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
  if (most * 100 > pixels * 90) {
    std::snprintf(text, sizeof text, "one colour covers %zu%% of the picture", most * 100 / pixels);
    return text;
  }
  return "";
}

size_t count_pixels(const Image& image, int x0, int y0, int x1, int y1,
                    const std::function<bool(const uint8_t*)>& match) {
  size_t n = 0;
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
      if (match(image.at(x, y))) ++n;
  return n;
}

}  // namespace demo

// A small PNG writer: 8-bit RGB, each row with the filter that suits it
// best, compressed with LZ77 and deflate's fixed Huffman codes. Enough to
// keep rendered pictures small without carrying a compression library.
#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "image.h"

namespace demo {

namespace {

// The CRC-32 that ends each PNG chunk, computed from a table. The table is built on the first
// call, and a zero table[1] means it is not filled yet.
uint32_t crc32(const uint8_t* data, size_t n) {
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
  }
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// The length counts only the data, but the CRC covers type and data, which is why start is taken
// after the length.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put_be32(out, uint32_t(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(&out[start], out.size() - start));
}

// Deflate writes its bits from the least significant end.
struct BitWriter {
  // Whole bytes are appended here. Between calls, bits holds fewer than 8 pending bits and count
  // says how many.
  std::vector<uint8_t>& out;
  uint32_t bits = 0;
  int count = 0;

  // value must fit in n bits; because count is below 8 on entry, any n up to 24 fits in bits.
  void put(uint32_t value, int n) {
    bits |= value << count;
    count += n;
    while (count >= 8) {
      out.push_back(uint8_t(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  // Huffman codes go most significant bit first.
  void code(uint32_t value, int n) {
    // Reverses the n bits so that put, which emits low bits first, sends the code's top bit first.
    uint32_t reversed = 0;
    for (int i = 0; i < n; ++i) reversed |= ((value >> i) & 1) << (n - 1 - i);
    put(reversed, n);
  }
  void flush() {
    if (count > 0) out.push_back(uint8_t(bits));
    bits = 0;
    count = 0;
  }
};

// The fixed literal/length code of deflate.
void literal(BitWriter& bw, uint32_t v) {
  // The four ranges of the fixed code. For example, byte 65 becomes the 8-bit code 0x71, and 256,
  // the end of the block, becomes the 7-bit code 0.
  if (v < 144) bw.code(0x30 + v, 8);
  else if (v < 256) bw.code(0x190 + v - 144, 9);
  else if (v < 280) bw.code(v - 256, 7);
  else bw.code(0xC0 + v - 280, 8);
}

const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Picks the largest base not above the value. Length 20 takes base 19 at index 12, giving symbol
// 269 with 2 extra bits holding 1. Distance 100 takes base 97 at index 13, giving the 5-bit code
// 13 and 5 extra bits holding 3.
void match(BitWriter& bw, uint32_t length, uint32_t distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  literal(bw, 257 + uint32_t(l));
  bw.put(length - kLengthBase[l], kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  bw.code(uint32_t(d), 5);
  bw.put(distance - kDistanceBase[d], kDistanceExtra[d]);
}

// One fixed-code block; greedy matches from hash chains over a 32 KiB window.
std::vector<uint8_t> zlib_compress(const std::vector<uint8_t>& data) {
  // The zlib header for deflate with a 32 KiB window, then the three header bits of the only
  // block.
  std::vector<uint8_t> out = {0x78, 0x01};
  BitWriter bw{out};
  bw.put(1, 1);  // the last block
  bw.put(1, 2);  // fixed Huffman codes
  const size_t window = 32768, max_chain = 48;
  // head holds the newest position for each 15-bit hash of three bytes, and prev links each
  // position to the previous one with the same hash; -1 ends a chain.
  std::vector<int64_t> head(1 << 15, -1), prev(data.size(), -1);
  auto hash = [&](size_t i) { return (uint32_t(data[i]) << 10 ^ uint32_t(data[i + 1]) << 5 ^ data[i + 2]) & 0x7FFF; };
  auto insert = [&](size_t i) {
    // The last two positions have no three bytes to hash, so they are never inserted.
    if (i + 2 >= data.size()) return;
    uint32_t h = hash(i);
    prev[i] = head[h];
    head[h] = int64_t(i);
  };
  for (size_t i = 0; i < data.size();) {
    size_t best = 0, best_distance = 0;
    if (i + 2 < data.size()) {
      size_t chain = 0;
      // Walks from the newest candidate back and stops at the window edge, after 48 candidates or
      // at the chain's end. Because of the strict >, the nearest of equally long matches wins. A
      // match may overlap i, which codes runs with short distances.
      for (int64_t c = head[hash(i)]; c >= 0 && i - size_t(c) <= window && chain < max_chain; c = prev[size_t(c)], ++chain) {
        size_t n = 0, limit = std::min<size_t>(258, data.size() - i);
        while (n < limit && data[size_t(c) + n] == data[i + n]) ++n;
        if (n > best) best = n, best_distance = i - size_t(c);
        if (n == limit) break;
      }
    }
    // Matches shorter than 3 can't be coded. Each position a match covers is inserted so later
    // matches can refer into it.
    if (best >= 3) {
      match(bw, uint32_t(best), uint32_t(best_distance));
      for (size_t k = 0; k < best; ++k) insert(i + k);
      i += best;
    } else {
      literal(bw, data[i]);
      insert(i);
      ++i;
    }
  }
  literal(bw, 256);
  bw.flush();
  // The Adler-32 of the uncompressed data, stored big-endian after the deflate stream.
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put_be32(out, (b << 16) | a);
  return out;
}

uint8_t paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // Ties go to a, then b, then c.
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Each row with the filter whose output has the smallest sum of magnitudes,
// the usual rule of thumb.
std::vector<uint8_t> filtered_rows(const Image& image) {
  const size_t row = size_t(image.width) * 3;
  std::vector<uint8_t> out, candidate(row), zero(row, 0);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* cur = &image.rgb[size_t(y) * row];
    // The first row predicts from a row of zeros, as if the row above were missing.
    const uint8_t* up = y ? &image.rgb[size_t(y - 1) * row] : zero.data();
    long best_score = -1;
    std::vector<uint8_t> best(row);
    uint8_t best_type = 0;
    for (uint8_t type = 0; type < 5; ++type) {
      long score = 0;
      for (size_t i = 0; i < row; ++i) {
        // The byte three back is the same channel of the left pixel; before the first pixel it
        // counts as 0.
        int left = i >= 3 ? cur[i - 3] : 0, above = up[i], corner = i >= 3 ? up[i - 3] : 0;
        int predicted = type == 0 ? 0 : type == 1 ? left : type == 2 ? above : type == 3 ? (left + above) / 2
                                                                                         : paeth(left, above, corner);
        candidate[i] = uint8_t(cur[i] - predicted);
        // Each byte is scored as a signed value, so 255 counts as 1 and rows of small differences
        // win. For example, cur 100 after a left of 98 gives a Sub output of 2.
        score += std::abs(int(int8_t(candidate[i])));
      }
      if (best_score < 0 || score < best_score) best_score = score, best = candidate, best_type = type;
    }
    // Each output row is its filter type byte followed by the filtered bytes, 3 * width + 1 bytes
    // in all.
    out.push_back(best_type);
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

}  // namespace

bool write_png(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_be32(header, uint32_t(image.width));
  put_be32(header, uint32_t(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib_compress(filtered_rows(image)));
  chunk(png, "IEND", {});
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // A file that could not be opened or written leaves the stream failed, so this returns false.
  return bool(out);
}

}  // namespace demo

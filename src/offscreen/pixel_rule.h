// The per-pixel rule of each bitmap format as data, and the scalar converters
// built from it. Shared by every kernel file: the vector kernels convert their
// row tails with these, and build their shuffle masks from the same table.
#pragma once
#include <cstddef>
#include <cstdint>
#include "offscreen/pixel_formats.h"

// Byte offsets of the components in a source pixel.
constexpr int kSrcB = 0, kSrcG = 1, kSrcR = 2, kZero = -1;

// How a 16-bit pixel is made: which component goes into the top field, and
// whether green keeps 6 bits or 5 (with bit 15 then zero).
enum class Packing : uint8_t { none, rgb565, rgb555, bgr565, bgr555 };

struct PixelFormatRule {
  uint8_t bytes_per_pixel;
  // 24- and 32-bit formats: the source byte of each bitmap byte (kZero writes 0).
  int8_t source[4];
  // 16-bit formats.
  Packing packing;
  bool high_byte_first;
};

// Indexed by code - 2.
constexpr PixelFormatRule kPixelFormatRules[kPixelFormatCount] = {
    {3, {kSrcR, kSrcG, kSrcB, kZero}, Packing::none, false},   // 2: R, G, B
    {3, {kSrcB, kSrcG, kSrcR, kZero}, Packing::none, false},   // 3: B, G, R
    {2, {}, Packing::rgb565, false},                           // 4
    {2, {}, Packing::rgb555, false},                           // 5
    {4, {kZero, kSrcR, kSrcG, kSrcB}, Packing::none, false},   // 6: 0, R, G, B
    {4, {kZero, kSrcB, kSrcG, kSrcR}, Packing::none, false},   // 7: 0, B, G, R
    {4, {kSrcR, kSrcG, kSrcB, kZero}, Packing::none, false},   // 8: R, G, B, 0
    {4, {kSrcB, kSrcG, kSrcR, kZero}, Packing::none, false},   // 9: B, G, R, 0
    {2, {}, Packing::rgb565, true},                            // 10
    {2, {}, Packing::rgb555, true},                            // 11
    {2, {}, Packing::bgr565, false},                           // 12
    {2, {}, Packing::bgr555, false},                           // 13
};

constexpr const PixelFormatRule& pixel_format_rule(uint32_t code) {
  return kPixelFormatRules[code - kFirstPixelFormat];
}

// Components keep their high bits; the low bits are dropped, not rounded.
constexpr uint16_t pack16(Packing p, uint32_t r, uint32_t g, uint32_t b) {
  switch (p) {
    case Packing::rgb565: return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
    case Packing::rgb555: return uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
    case Packing::bgr565: return uint16_t((b >> 3) << 11 | (g >> 2) << 5 | r >> 3);
    case Packing::bgr555: return uint16_t((b >> 3) << 10 | (g >> 3) << 5 | r >> 3);
    case Packing::none: break;
  }
  return 0;
}

template <uint32_t Code>
inline void convert_pixel_as(const uint8_t* s, uint8_t* d) {
  constexpr PixelFormatRule rule = pixel_format_rule(Code);
  if constexpr (rule.packing == Packing::none) {
    for (int i = 0; i < rule.bytes_per_pixel; ++i)
      d[i] = rule.source[i] == kZero ? 0 : s[rule.source[i]];
  } else {
    uint16_t v = pack16(rule.packing, s[kSrcR], s[kSrcG], s[kSrcB]);
    d[rule.high_byte_first ? 0 : 1] = uint8_t(v >> 8);
    d[rule.high_byte_first ? 1 : 0] = uint8_t(v);
  }
}

template <uint32_t Code>
inline void convert_row_scalar(const uint8_t* s, uint8_t* d, size_t pixels) {
  constexpr size_t bpp = pixel_format_rule(Code).bytes_per_pixel;
  for (size_t i = 0; i < pixels; ++i) convert_pixel_as<Code>(s + 4 * i, d + bpp * i);
}

// One converter per code (index code - 2), null where a level has no kernel
// of its own for that format.
typedef RowConverter RowConverterTable[kPixelFormatCount];
extern const RowConverterTable kScalarRowConverters;
extern const RowConverterTable kSse2RowConverters;
extern const RowConverterTable kSsse3RowConverters;
extern const RowConverterTable kAvx2RowConverters;

// --- Lane arithmetic shared by the vector kernels -------------------------
// A source pixel read as a little-endian 32-bit lane holds B in bits 0-7,
// G in 8-15, R in 16-23 and A in 24-31.

// The bytes of a 24- or 32-bit format that one shift of the whole lane puts
// in place: output byte i takes source byte s, so the lane moves by (i - s)
// bytes. Returns the mask of the output bytes that move by `shift` bytes.
constexpr uint32_t lane_byte_mask(uint32_t code, int shift) {
  const PixelFormatRule& rule = pixel_format_rule(code);
  uint32_t mask = 0;
  for (int i = 0; i < rule.bytes_per_pixel && i < 4; ++i)
    if (rule.source[i] != kZero && i - rule.source[i] == shift) mask |= 0xFFu << (8 * i);
  return mask;
}

// What a lane shift by `shift` bytes leaves set anyway, so that the mask can
// be skipped when it would change nothing.
constexpr uint32_t lane_shift_keeps(int shift) {
  return shift >= 0 ? 0xFFFFFFFFu << (8 * shift) : 0xFFFFFFFFu >> (-8 * shift);
}

// One field of a 16-bit format: the component's top `bits` bits moved, by a
// shift of the whole lane, to bit `dst_bit` + 16, the upper half of the lane
// (an arithmetic shift right by 16 then gives the value sign-extended, which
// the signed saturating pack keeps bit for bit).
struct LaneField {
  int shift;  // left when positive, right when negative
  uint32_t mask;
};

constexpr LaneField lane_field(int src_byte, int bits, int dst_bit) {
  return {(dst_bit + 16) - (src_byte * 8 + 8 - bits), ((1u << bits) - 1) << (dst_bit + 16)};
}

// The fields of a packing: red, green, blue.
constexpr LaneField packing_field(Packing p, int component) {
  const bool bgr = p == Packing::bgr565 || p == Packing::bgr555;
  const bool g6 = p == Packing::rgb565 || p == Packing::bgr565;
  const int top = g6 ? 11 : 10;
  switch (component) {
    case 0: return lane_field(kSrcR, 5, bgr ? 0 : top);
    case 1: return lane_field(kSrcG, g6 ? 6 : 5, 5);
    default: return lane_field(kSrcB, 5, bgr ? top : 0);
  }
}

// A pshufb mask: chunk `chunk` (16 bytes) of the output of 16 pixels, as far
// as register `reg` (source pixels 4 × reg to 4 × reg + 3) provides it;
// 0x80 elsewhere, which pshufb turns into zero.
struct ShuffleMask {
  int8_t b[16];
};

constexpr ShuffleMask shuffle_mask(uint32_t code, int chunk, int reg) {
  const PixelFormatRule& rule = pixel_format_rule(code);
  ShuffleMask m{};
  for (int o = 0; o < 16; ++o) {
    const int g = chunk * 16 + o;
    const int pixel = g / rule.bytes_per_pixel, byte = g % rule.bytes_per_pixel;
    const int src = rule.source[byte];
    m.b[o] = (pixel / 4 == reg && src != kZero) ? int8_t((pixel % 4) * 4 + src) : int8_t(-128);
  }
  return m;
}

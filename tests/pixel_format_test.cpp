// The twelve bitmap pixel formats: the per-pixel rule on known pixels, and
// every vector kernel this processor runs against that rule, byte for byte,
// over rows whose lengths leave tails of every size.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "offscreen/pixel_formats.h"

namespace {

struct Example {
  uint32_t code;
  std::vector<uint8_t> bright;  // R = 0xFF, G = 0x80, B = 0x01, A = 0x7F
  std::vector<uint8_t> blue;    // R = 0x10, G = 0x20, B = 0xF8, A = 0xFF
};

const Example kExamples[] = {
    {2, {0xFF, 0x80, 0x01}, {0x10, 0x20, 0xF8}},
    {3, {0x01, 0x80, 0xFF}, {0xF8, 0x20, 0x10}},
    {4, {0x00, 0xFC}, {0x1F, 0x11}},
    {5, {0x00, 0x7E}, {0x9F, 0x08}},
    {6, {0x00, 0xFF, 0x80, 0x01}, {0x00, 0x10, 0x20, 0xF8}},
    {7, {0x00, 0x01, 0x80, 0xFF}, {0x00, 0xF8, 0x20, 0x10}},
    {8, {0xFF, 0x80, 0x01, 0x00}, {0x10, 0x20, 0xF8, 0x00}},
    {9, {0x01, 0x80, 0xFF, 0x00}, {0xF8, 0x20, 0x10, 0x00}},
    {10, {0xFC, 0x00}, {0x11, 0x1F}},
    {11, {0x7E, 0x00}, {0x08, 0x9F}},
    {12, {0x1F, 0x04}, {0x02, 0xF9}},
    {13, {0x1F, 0x02}, {0x82, 0x7C}},
};

const uint8_t kBright[4] = {0x01, 0x80, 0xFF, 0x7F};  // B, G, R, A
const uint8_t kBlue[4] = {0xF8, 0x20, 0x10, 0xFF};

const KernelLevel kLevels[] = {KernelLevel::scalar, KernelLevel::sse2, KernelLevel::ssse3,
                               KernelLevel::avx2};
const char* const kLevelNames[] = {"scalar", "sse2", "ssse3", "avx2"};

std::vector<KernelLevel> supported_levels() {
  std::vector<KernelLevel> out;
  for (KernelLevel l : kLevels)
    if (kernel_level_supported(l)) out.push_back(l);
  return out;
}

// Odd lengths around every block size the kernels use (4, 8 and 16 pixels),
// and a row of the benchmark picture's width plus a tail.
const size_t kRowLengths[] = {1, 3, 5, 7, 9, 15, 17, 23, 31, 33, 47, 63, 65, 1933};

constexpr uint8_t kGuard = 0xCD;
constexpr size_t kMargin = 32;

}  // namespace

TEST(PixelFormatTest, BytesPerPixelAndNonFormats) {
  const uint32_t want[] = {3, 3, 2, 2, 4, 4, 4, 4, 2, 2, 2, 2};
  for (uint32_t code = 2; code <= 13; ++code) {
    EXPECT_EQ(pixel_format_bytes_per_pixel(code), want[code - 2]) << code;
    EXPECT_NE(row_converter(code), nullptr) << code;
  }
  for (uint32_t code : {0u, 1u, 14u, 15u, 0x80000002u, 0xFFFFFFFFu}) {
    EXPECT_EQ(pixel_format_bytes_per_pixel(code), 0u) << code;
    EXPECT_EQ(row_converter(code), nullptr) << code;
    for (KernelLevel l : supported_levels()) EXPECT_EQ(row_converter_at(code, l), nullptr);
    uint8_t out[4] = {kGuard, kGuard, kGuard, kGuard};
    convert_pixel(code, kBright, out);
    EXPECT_EQ(out[0], kGuard);
  }
}

// Whole rows of one known pixel through every kernel: each pixel's bytes, and
// nothing written past the row.
TEST(PixelFormatTest, KnownPixelsOverWholeRowsAtEveryLevel) {
  std::string levels;
  for (KernelLevel l : supported_levels()) levels += std::string(" ") + kLevelNames[int(l)];
  std::printf("kernel levels on this processor:%s\n", levels.c_str());
  for (KernelLevel level : supported_levels()) {
    for (const Example& ex : kExamples) {
      RowConverter convert = row_converter_at(ex.code, level);
      ASSERT_NE(convert, nullptr);
      const size_t bpp = ex.bright.size();
      for (const auto& [pixel, want] : {std::make_pair(kBright, ex.bright),
                                        std::make_pair(kBlue, ex.blue)}) {
        for (size_t n : kRowLengths) {
          std::vector<uint8_t> src(4 * n);
          for (size_t i = 0; i < n; ++i) std::memcpy(&src[4 * i], pixel, 4);
          std::vector<uint8_t> dst(bpp * n + kMargin, kGuard);
          convert(src.data(), dst.data(), n);
          SCOPED_TRACE(std::string(kLevelNames[int(level)]) + " code " + std::to_string(ex.code) +
                       " length " + std::to_string(n));
          for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(std::vector<uint8_t>(dst.begin() + bpp * i, dst.begin() + bpp * (i + 1)),
                      want)
                << "pixel " << i;
          for (size_t i = bpp * n; i < dst.size(); ++i) ASSERT_EQ(dst[i], kGuard) << "byte " << i;
        }
      }
    }
  }
}

// Components are cut, not rounded: the low bits make no difference.
TEST(PixelFormatTest, SixteenBitFormatsTruncate) {
  for (uint32_t code : {4u, 5u, 10u, 11u, 12u, 13u}) {
    uint8_t a[2], b[2];
    const uint8_t g80[4] = {0x01, 0x80, 0xFF, 0}, g83[4] = {0x07, 0x83, 0xFF, 0};
    convert_pixel(code, g80, a);
    convert_pixel(code, g83, b);
    EXPECT_EQ(std::memcmp(a, b, 2), 0) << code;
  }
}

// Random pixels at every level and every source and destination alignment,
// against the per-pixel rule; guard bytes on both sides stay.
TEST(PixelFormatTest, EveryKernelMatchesThePerPixelRule) {
  std::mt19937 rng(7);
  for (KernelLevel level : supported_levels()) {
    for (uint32_t code = 2; code <= 13; ++code) {
      RowConverter convert = row_converter_at(code, level);
      ASSERT_NE(convert, nullptr);
      const size_t bpp = pixel_format_bytes_per_pixel(code);
      for (size_t n = 0; n <= 100; ++n) {
        const size_t src_skew = n % 4, dst_skew = (n * 7) % 16;
        std::vector<uint8_t> src(4 * n + src_skew);
        for (auto& b : src) b = uint8_t(rng());
        const uint8_t* s = src.data() + src_skew;
        std::vector<uint8_t> want(bpp * n);
        for (size_t i = 0; i < n; ++i) convert_pixel(code, s + 4 * i, &want[bpp * i]);
        std::vector<uint8_t> dst(kMargin + bpp * n + kMargin, kGuard);
        convert(s, dst.data() + dst_skew, n);
        SCOPED_TRACE(std::string(kLevelNames[int(level)]) + " code " + std::to_string(code) +
                     " length " + std::to_string(n));
        for (size_t i = 0; i < bpp * n; ++i)
          ASSERT_EQ(int(dst[dst_skew + i]), int(want[i])) << "pixel " << i / bpp << " byte " << i % bpp;
        for (size_t i = 0; i < dst.size(); ++i) {
          const bool outside = i < dst_skew || i >= dst_skew + bpp * n;
          if (outside) {
            ASSERT_EQ(dst[i], kGuard) << "byte " << i;
          }
        }
      }
    }
  }
}

// The chosen converter is one of this processor's and follows the rule too.
TEST(PixelFormatTest, ChosenConverterMatchesTheRule) {
  std::mt19937 rng(11);
  const size_t n = 1920 + 7;
  std::vector<uint8_t> src(4 * n);
  for (auto& b : src) b = uint8_t(rng());
  for (uint32_t code = 2; code <= 13; ++code) {
    const size_t bpp = pixel_format_bytes_per_pixel(code);
    std::vector<uint8_t> want(bpp * n), got(bpp * n);
    for (size_t i = 0; i < n; ++i) convert_pixel(code, &src[4 * i], &want[bpp * i]);
    row_converter(code)(src.data(), got.data(), n);
    EXPECT_EQ(got, want) << code;
  }
}

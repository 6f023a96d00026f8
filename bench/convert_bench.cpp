// Pixel conversion: a 1920 × 1080 picture, as the read-back's pack buffer
// holds it, converted row by row into each bitmap format, against memcpy of
// the same source bytes.
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "bench.h"
#include "offscreen/pixel_formats.h"

namespace {

constexpr size_t kWidth = 1920, kHeight = 1080;
constexpr int kRuns = 31;

const char* const kFormatNames[] = {"R G B",       "B G R",      "RGB565 LE", "RGB555 LE",
                                    "0 R G B",     "0 B G R",    "R G B 0",   "B G R 0",
                                    "RGB565 BE",   "RGB555 BE",  "BGR565 LE", "BGR555 LE"};

// The lowest level whose converter is the one chosen: the level of the kernel
// that actually runs.
const char* level_name(RowConverter chosen, uint32_t code) {
  const KernelLevel levels[] = {KernelLevel::scalar, KernelLevel::sse2, KernelLevel::ssse3,
                                KernelLevel::avx2};
  const char* const names[] = {"scalar", "sse2", "ssse3", "avx2"};
  for (int i = 0; i < 4; ++i)
    if (row_converter_at(code, levels[i]) == chosen) return names[i];
  return "?";
}

void convert_picture(RowConverter convert, uint32_t bpp, const uint8_t* src, uint8_t* dst) {
  for (size_t r = 0; r < kHeight; ++r) convert(src + r * kWidth * 4, dst + r * kWidth * bpp, kWidth);
}

}  // namespace

void convert_bench() {
  std::vector<uint8_t> src(kWidth * kHeight * 4), dst(kWidth * kHeight * 4);
  std::mt19937 rng(1);
  for (auto& b : src) b = uint8_t(rng());

  // The converters the read-back uses on this processor, then the SSE2 floor
  // that every x86 processor runs.
  std::vector<RowConverter> converters;
  for (uint32_t code = kFirstPixelFormat; code <= kLastPixelFormat; ++code)
    converters.push_back(row_converter(code));
  for (uint32_t code = kFirstPixelFormat; code <= kLastPixelFormat; ++code)
    converters.push_back(row_converter_at(code, KernelLevel::sse2));

  std::vector<std::function<void()>> candidates;
  candidates.push_back([&] { std::memcpy(dst.data(), src.data(), src.size()); });
  for (size_t i = 0; i < converters.size(); ++i) {
    const uint32_t bpp = pixel_format_bytes_per_pixel(kFirstPixelFormat + i % kPixelFormatCount);
    candidates.push_back(
        [&, convert = converters[i], bpp] { convert_picture(convert, bpp, src.data(), dst.data()); });
  }
  const std::vector<double> t = bench::median_times(kRuns, candidates);

  for (int table = 0; table < 2; ++table) {
    std::vector<bench::Row> rows;
    for (uint32_t i = 0; i < kPixelFormatCount; ++i) {
      const uint32_t code = kFirstPixelFormat + i;
      const size_t k = table * kPixelFormatCount + i;
      rows.push_back({std::to_string(code) + " " + kFormatNames[i],
                      level_name(converters[k], code), t[1 + k]});
    }
    const std::string what = table == 0 ? "kernels chosen on this processor" : "SSE2 kernels";
    bench::print_table("Pixel conversion, 1920 x 1080 BGRA picture row by row, " + what +
                           " (median of " + std::to_string(kRuns) + ")",
                       "memcpy of the source bytes", t[0], rows, 1.3);
  }
}

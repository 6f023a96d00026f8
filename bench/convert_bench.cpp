// Pixel conversion as the read-back does it: write_picture of a whole picture,
// as the pack buffer holds it (bottom row first), into a bitmap behind a
// resolver, for every format; at 640 x 480 and 1920 x 1080, with the caches
// hot (the run just before touched the same bytes) and cold (source and
// bitmap flushed out of every cache level, as after GL has just written the
// pack buffer and the emulator has not touched the bitmap for a while).
// References: memcpy and rep movsb of the source bytes. Targets stand beside
// the 1920 x 1080 cold figures: at most 1.1 x memcpy, 0.9 x for the 16-bit
// formats, which write half the bytes.
//
// Beside write_picture, two hand-made walks with the same converters: rows in
// the order write_picture must visit them (the source read downwards in
// memory) and rows in memory order (the source read upwards). They tell the
// cost of the walk apart from the cost of the kernels.
#include <emmintrin.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "bench.h"
#include "offscreen/picture_write.h"
#include "offscreen/pixel_formats.h"

namespace {

constexpr int kRuns = 21;
constexpr uint32_t kBitmapBase = 0x10000000;

uint8_t* g_bitmap = nullptr;
size_t g_bitmap_size = 0;

const char* const kFormatNames[] = {"R G B",     "B G R",     "RGB565 LE", "RGB555 LE",
                                    "0 R G B",   "0 B G R",   "R G B 0",   "B G R 0",
                                    "RGB565 BE", "RGB555 BE", "BGR565 LE", "BGR555 LE"};

const KernelLevel kLevels[] = {KernelLevel::scalar, KernelLevel::sse2, KernelLevel::ssse3,
                               KernelLevel::avx2};
const char* const kLevelNames[] = {"scalar", "sse2", "ssse3", "avx2"};

// The lowest level whose converter is the one given: the level of the kernel
// that actually runs.
const char* level_name(RowConverter chosen, uint32_t code) {
  for (int i = 0; i < 4; ++i)
    if (row_converter_at(code, kLevels[i]) == chosen) return kLevelNames[i];
  return "?";
}

void flush(const uint8_t* p, size_t bytes) {
  for (size_t i = 0; i < bytes; i += 64) _mm_clflush(p + i);
  _mm_mfence();
}

void rep_movsb(uint8_t* d, const uint8_t* s, size_t n) {
  asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
}

struct Size {
  int32_t width, height;
};

}  // namespace

// The bitmap as an emulator would lend it: one contiguous block.
extern "C" void* convert_bench_resolve(uint32_t address) {
  const uint32_t offset = address - kBitmapBase;
  return offset < g_bitmap_size ? g_bitmap + offset : nullptr;
}

void convert_bench() {
  const Size sizes[] = {{640, 480}, {1920, 1080}};
  const size_t most = size_t(1920) * 1080 * 4;
  std::vector<uint8_t> src(most), dst(most);
  std::mt19937 rng(1);
  for (auto& b : src) b = uint8_t(rng());
  g_bitmap = dst.data();
  g_bitmap_size = dst.size();

  for (const Size& size : sizes) {
    const int32_t w = size.width, h = size.height;
    const size_t source_bytes = size_t(w) * h * 4;
    for (bool cold : {false, true}) {
      std::vector<bench::Candidate> candidates;
      // Each candidate's untimed step: flush what it touches, or run it once.
      auto add = [&](std::function<void()> run, size_t dst_bytes) {
        std::function<void()> prepare = run;
        if (cold)
          prepare = [&, dst_bytes] {
            flush(src.data(), source_bytes);
            flush(dst.data(), dst_bytes);
          };
        candidates.push_back({run, prepare, nullptr});
      };
      add([&] { std::memcpy(dst.data(), src.data(), source_bytes); }, source_bytes);
      add([&] { rep_movsb(dst.data(), src.data(), source_bytes); }, source_bytes);
      for (uint32_t code = kFirstPixelFormat; code <= kLastPixelFormat; ++code) {
        const uint32_t bpp = pixel_format_bytes_per_pixel(code);
        const RowConverter convert = row_converter(code);
        const size_t out_row = size_t(w) * bpp, in_row = size_t(w) * 4;
        const ReadBackTarget block = {kBitmapBase, uint32_t(out_row), code, w, h, 0, 0, w, h};
        add([&, block] { write_picture(src.data(), w, h, block, &convert_bench_resolve); },
            out_row * h);
        add([&, convert, out_row, in_row] {
              for (int32_t r = 0; r < h; ++r)
                convert(src.data() + size_t(h - 1 - r) * in_row, dst.data() + size_t(r) * out_row, size_t(w));
            },
            out_row * h);
        add([&, convert, out_row, in_row] {
              for (int32_t r = h - 1; r >= 0; --r)
                convert(src.data() + size_t(h - 1 - r) * in_row, dst.data() + size_t(r) * out_row, size_t(w));
            },
            out_row * h);
      }
      const std::vector<double> t = bench::median_times(kRuns, candidates);

      std::vector<bench::GridRow> rows;
      rows.push_back({"rep movsb", "", {t[1]}, 0});
      for (uint32_t i = 0; i < kPixelFormatCount; ++i) {
        const uint32_t code = kFirstPixelFormat + i;
        const bool sixteen = pixel_format_bytes_per_pixel(code) == 2;
        const size_t k = 2 + 3 * i;
        rows.push_back({std::to_string(code) + " " + kFormatNames[i], level_name(row_converter(code), code),
                        {t[k], t[k + 1], t[k + 2]}, cold && w == 1920 ? (sixteen ? 0.9 : 1.1) : 0});
      }
      bench::print_grid("Pixel conversion, " + std::to_string(w) + " x " + std::to_string(h) +
                            (cold ? ", cold caches" : ", hot caches") + " (median of " +
                            std::to_string(kRuns) + ")",
                        "memcpy of the source bytes", t[0],
                        {"write_picture", "rows down", "rows up"}, rows);
    }
  }

  // Every kernel level on its own, hot, rows in memory order: what the
  // kernels themselves cost.
  const int32_t w = 1920, h = 1080;
  std::vector<std::function<void()>> runs;
  std::vector<bench::GridRow> rows;
  runs.push_back([&] { std::memcpy(dst.data(), src.data(), size_t(w) * h * 4); });
  for (uint32_t code = kFirstPixelFormat; code <= kLastPixelFormat; ++code) {
    RowConverter previous = nullptr;
    for (int l = 1; l < 4; ++l) {
      const RowConverter convert = row_converter_at(code, kLevels[l]);
      if (!convert || convert == previous) continue;
      previous = convert;
      const size_t out_row = size_t(w) * pixel_format_bytes_per_pixel(code);
      runs.push_back([&, convert, out_row] {
        for (int32_t r = 0; r < h; ++r) convert(src.data() + size_t(r) * w * 4, dst.data() + r * out_row, size_t(w));
      });
      rows.push_back({std::to_string(code) + " " + kFormatNames[code - kFirstPixelFormat], kLevelNames[l], {}, 0});
    }
  }
  const std::vector<double> t = bench::median_times(kRuns, runs);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].seconds = {t[1 + i]};
  bench::print_grid("Pixel conversion kernels, 1920 x 1080, hot caches, rows in memory order (median of " +
                        std::to_string(kRuns) + ")",
                    "memcpy of the source bytes", t[0], {"kernel"}, rows);
}

// Writing a read-back picture into an emulated bitmap, without GL: clipping
// against the picture and the bitmap, row order (rows that share bytes
// included), one resolved block per row, rows that do not resolve, and bytes
// outside the rectangle left alone.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "offscreen/picture_write.h"
#include "offscreen/pixel_formats.h"
#include "test_host.h"

namespace {

constexpr int32_t kW = 13, kH = 7;  // picture size; odd so kernels have tails
constexpr uint8_t kFill = 0xEE;

// Pixel (column j, row r from the top) of the picture, as B, G, R, A.
void picture_pixel(int j, int r, uint8_t* out) {
  out[0] = uint8_t(0x10 + j);
  out[1] = uint8_t(0x80 + r);
  out[2] = uint8_t(0x3F + 3 * j + 5 * r);
  out[3] = 0x99;
}

// The pack buffer's layout: bottom row first.
std::vector<uint8_t> make_picture() {
  std::vector<uint8_t> p(size_t(kW) * kH * 4);
  for (int r = 0; r < kH; ++r)
    for (int j = 0; j < kW; ++j) picture_pixel(j, r, &p[(size_t(kH - 1 - r) * kW + j) * 4]);
  return p;
}

// A resolver with a hole: addresses in [hole_begin, hole_end) do not resolve.
uint32_t hole_begin = 0, hole_end = 0;
extern "C" void* resolve_with_hole(uint32_t a) {
  if (a >= hole_begin && a < hole_end) return nullptr;
  return th::guest_resolve(a);
}

// What the bitmap must hold afterwards, worked out pixel by pixel from where
// each picture pixel lands, independently of the clipping arithmetic.
std::vector<uint8_t> expected_bitmap(const std::vector<uint8_t>& before, uint32_t base,
                                     const ReadBackTarget& b, uint32_t region) {
  std::vector<uint8_t> out = before;
  const int64_t bpp = pixel_format_bytes_per_pixel(b.pixel_format);
  for (int64_t r = 0; r < std::min<int64_t>(b.height, kH); ++r) {
    for (int64_t j = 0; j < std::min<int64_t>(b.width, kW); ++j) {
      const int64_t bx = b.x + j, by = b.y + r;
      if (bx < 0 || by < 0 || bx >= b.bitmap_width || by >= b.bitmap_height) continue;
      const int64_t offset = int64_t(b.base_address - base) + by * int64_t(b.bytes_per_row) + bx * bpp;
      if (offset < 0 || offset + bpp > int64_t(region)) continue;  // tests keep inside
      uint8_t src[4];
      picture_pixel(int(j), int(r), src);
      convert_pixel(b.pixel_format, src, &out[size_t(offset)]);
    }
  }
  return out;
}

struct ClipCase {
  const char* name;
  uint32_t code;
  int32_t bitmap_width, bitmap_height, x, y, width, height;
  uint32_t bytes_per_row;  // 0: bitmap width × bytes per pixel + 5 bytes of slack
};

const ClipCase kClipCases[] = {
    {"inside", 9, 20, 12, 2, 1, kW, kH, 0},
    {"whole bitmap, no slack", 8, kW, kH, 0, 0, kW, kH, kW * 4},
    {"left cut x=-3", 9, 20, 12, -3, 1, 100, kH, 0},
    {"top cut y=-2", 6, 20, 12, 1, -2, kW, kH, 0},
    {"rectangle larger than picture", 2, 40, 30, 4, 3, 1000, 1000, 0},
    {"rectangle smaller than picture", 3, 20, 12, 1, 1, 5, 3, 0},
    {"right edge", 4, 16, 12, 9, 0, kW, kH, 0},
    {"bottom edge", 5, 20, 10, 0, 6, kW, kH, 0},
    {"both edges and negative origin", 7, 9, 4, -2, -1, kW, kH, 0},
    {"bytes per row far larger than a row", 12, 10, 6, 0, 0, kW, kH, 97},
    {"x at bitmap width", 10, 8, 6, 8, 0, kW, kH, 0},
    {"x past the left of the copied part", 11, 8, 6, -kW, 0, 100, kH, 0},
    {"x = -2147483648", 9, 8, 6, INT_MIN, 0, INT_MAX, kH, 0},
    {"x = 2147483647", 9, 8, 6, INT_MAX, 0, INT_MAX, kH, 0},
    {"huge width and bitmap width", 13, INT_MAX, 6, -5, 0, INT_MAX, kH, 64},
    {"negative width", 9, 8, 6, 0, 0, INT_MIN, kH, 0},
    {"negative bitmap width", 9, -4, 6, 0, 0, kW, kH, 0},
    {"y = -2147483648", 9, 8, 6, 0, INT_MIN, kW, INT_MAX, 0},
    {"y past the bitmap", 9, 8, 6, 0, 6, kW, kH, 0},
    {"zero height", 9, 8, 6, 0, 0, kW, 0, 0},
    {"y above the copied part", 9, 8, 6, 0, -kH, kW, 100, 0},
    {"huge height and bitmap height", 2, 8, INT_MAX, 0, -3, kW, INT_MAX, 0},
};

class OffscreenClipTest : public ::testing::Test {
 protected:
  void SetUp() override { th::guest().reset(); hole_begin = hole_end = 0; }
  std::vector<uint8_t> picture = make_picture();
};

}  // namespace

TEST_F(OffscreenClipTest, PixelsLandWhereTheyBelongAndNowhereElse) {
  constexpr uint32_t kRegion = 8192, kLead = 2048;
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.name);
    th::guest().reset();
    const uint32_t area = th::guest().alloc(kRegion);
    std::memset(th::guest().host(area), kFill, kRegion);
    ReadBackTarget b{};
    b.base_address = area + kLead;
    b.pixel_format = c.code;
    const uint32_t bpp = pixel_format_bytes_per_pixel(c.code);
    b.bytes_per_row = c.bytes_per_row ? c.bytes_per_row : uint32_t(c.bitmap_width) * bpp + 5;
    b.bitmap_width = c.bitmap_width;
    b.bitmap_height = c.bitmap_height;
    b.x = c.x;
    b.y = c.y;
    b.width = c.width;
    b.height = c.height;
    const std::vector<uint8_t> before(th::guest().host(area), th::guest().host(area) + kRegion);
    const std::vector<uint8_t> want = expected_bitmap(before, area, b, kRegion);

    write_picture(picture.data(), kW, kH, b, th::guest_resolve);

    const std::vector<uint8_t> got(th::guest().host(area), th::guest().host(area) + kRegion);
    for (size_t i = 0; i < kRegion; ++i)
      ASSERT_EQ(int(got[i]), int(want[i])) << "byte " << int64_t(i) - kLead << " from the base";
    // Nothing went astray into the rest of the main region.
    const uint8_t* rest = th::guest().host(area + kRegion);
    for (uint32_t i = 0; i < (1u << 16); ++i) ASSERT_EQ(rest[i], 0) << i;
  }
}

// How often memory is resolved: never when no row is visited; once per
// visited row even when nothing of it is written; and a written row is one
// block (its first and its last byte, and here no page begins inside it),
// never pixel by pixel.
TEST_F(OffscreenClipTest, ResolvesEachVisitedRowOnce) {
  struct Case {
    const char* name;
    int32_t x, y, width, height;
    uint64_t calls;
  };
  const Case cases[] = {
      {"all rows written", 0, 0, kW, kH, 2 * kH},
      {"x past the bitmap: rows visited, nothing written", 100, 0, kW, kH, kH},
      {"x = -2147483648", INT_MIN, 0, kW, kH, kH},
      {"y past the bitmap", 0, 100, kW, kH, 0},
      {"height 0", 0, 0, kW, 0, 0},
      {"negative height", 0, 0, kW, -5, 0},
      {"y above the copied part", 0, -kH, kW, kH, 0},
      {"y = -2147483648", 0, INT_MIN, kW, kH, 0},
  };
  const uint32_t base = th::guest().alloc(4096, 4096);
  for (const Case& c : cases) {
    ReadBackTarget b{base, 64, 9, 16, 16, c.x, c.y, c.width, c.height};
    th::resolve_calls = 0;
    write_picture(picture.data(), kW, kH, b, th::guest_resolve);
    EXPECT_EQ(th::resolve_calls, c.calls) << c.name;
  }
  // Not a read-back format: nothing is resolved.
  for (uint32_t code : {0u, 1u, 14u}) {
    ReadBackTarget b{base, 64, code, 16, 16, 0, 0, kW, kH};
    th::resolve_calls = 0;
    write_picture(picture.data(), kW, kH, b, th::guest_resolve);
    EXPECT_EQ(th::resolve_calls, 0u) << code;
  }
}

// A row that is not fully backed is skipped whole; the rows around it are
// written. Five ways: a row in the middle that begins in a hole, a row split
// across two host blocks that are adjacent only in emulated addresses, a row
// whose ends are backed but which runs through an unbacked page of one
// linear host mapping, a last row that runs past the end of backed memory (a
// guard page follows, so a stray write would fault), and a last row that
// wraps the 32-bit address space.
TEST_F(OffscreenClipTest, RowsThatDoNotResolveAreSkipped) {
  constexpr uint32_t bpr = 64, row_bytes = kW * 4;
  std::vector<uint8_t> want_row(row_bytes);

  auto check_rows = [&](uint32_t base, int skipped, AddressResolver resolve) {
    for (int r = 0; r < kH; ++r) {
      for (int j = 0; j < kW; ++j) {
        uint8_t src[4];
        picture_pixel(j, r, src);
        convert_pixel(9, src, &want_row[j * 4]);
      }
      for (uint32_t i = 0; i < row_bytes; ++i) {
        void* p = resolve(base + r * bpr + i);
        if (!p) continue;
        const uint8_t got = *static_cast<uint8_t*>(p);
        const uint8_t want = r == skipped ? kFill : want_row[i];
        ASSERT_EQ(got, want) << "row " << r << " byte " << i;
      }
    }
  };
  auto fill = [&](uint32_t base) {
    for (uint32_t i = 0; i < kH * bpr; ++i)
      if (uint8_t* p = th::guest().host(base + i)) *p = kFill;
  };

  {
    SCOPED_TRACE("row 3 begins in a hole");
    const uint32_t base = th::guest().alloc(kH * bpr);
    fill(base);
    hole_begin = base + 3 * bpr;
    hole_end = hole_begin + 4;
    write_picture(picture.data(), kW, kH, ReadBackTarget{base, bpr, 9, kW, kH, 0, 0, kW, kH},
                  resolve_with_hole);
    check_rows(base, 3, th::guest_resolve);
    hole_begin = hole_end = 0;
  }
  {
    SCOPED_TRACE("row 2 split across host blocks");
    const uint32_t base = th::kSplitBase + th::kSplitSize - 2 * bpr - 20;
    fill(base);
    write_picture(picture.data(), kW, kH, ReadBackTarget{base, bpr, 9, kW, kH, 0, 0, kW, kH},
                  th::guest_resolve);
    check_rows(base, 2, th::guest_resolve);
  }
  {
    SCOPED_TRACE("last row runs past backed memory");
    const uint32_t base = th::guest().main_end() - (kH - 1) * bpr - row_bytes + 4;
    fill(base);
    write_picture(picture.data(), kW, kH, ReadBackTarget{base, bpr, 9, kW, kH, 0, 0, kW, kH},
                  th::guest_resolve);
    check_rows(base, kH - 1, th::guest_resolve);
  }
  {
    SCOPED_TRACE("row 1 runs through the hole of a linear mapping");
    // Rows longer than a page, so that one can have both ends backed.
    constexpr int32_t kWide = 1100, kRows = 3;
    constexpr uint32_t wide_row = kWide * 4, wide_bpr = wide_row + 16;
    const std::vector<uint8_t> wide(size_t(kWide) * kRows * 4, 0x5A);
    const uint32_t base = th::kHoleBase - 8 - wide_bpr;
    for (uint32_t i = 0; i < kRows * wide_bpr; ++i)
      if (uint8_t* p = th::guest().host(base + i)) *p = kFill;
    write_picture(wide.data(), kWide, kRows, ReadBackTarget{base, wide_bpr, 9, kWide, kRows, 0, 0, kWide, kRows},
                  th::guest_resolve);
    for (int r = 0; r < kRows; ++r)
      for (uint32_t i = 0; i < wide_row; ++i)
        if (uint8_t* p = th::guest().host(base + r * wide_bpr + i)) {
          ASSERT_EQ(*p == kFill, r == 1) << r << " " << i;
        }
    EXPECT_EQ(th::check_tripwires(), "");
  }
  {
    SCOPED_TRACE("last row wraps the address space");
    const uint32_t base = 0xFFFFFFFFu - (kH - 1) * bpr - row_bytes + 5;
    fill(base);
    write_picture(picture.data(), kW, kH, ReadBackTarget{base, bpr, 9, kW, kH, 0, 0, kW, kH},
                  th::guest_resolve);
    check_rows(base, kH - 1, th::guest_resolve);
  }
}

// A picture taller than the rows the writer resolves ahead of converting: the
// rows are still resolved top to bottom, every visited row exactly where it
// belongs (its addresses never go back), a row that does not resolve is
// skipped, and every other byte is what the per-pixel rule gives.
std::vector<uint32_t> resolved_addresses;
extern "C" void* record_and_resolve(uint32_t a) {
  resolved_addresses.push_back(a);
  return resolve_with_hole(a);
}

TEST_F(OffscreenClipTest, TallPicturesKeepRowOrderAndBytes) {
  constexpr int32_t w = 21, h = 301;
  std::vector<uint8_t> tall(size_t(w) * h * 4);
  for (size_t i = 0; i < tall.size(); ++i) tall[i] = uint8_t(i * 2654435761u >> 13);
  struct Case {
    int32_t y, bitmap_height;
    uint32_t code;
  };
  // From the top, cut at the bottom, both; 3-, 2- and 4-byte formats.
  for (const Case& c : {Case{0, h, 2}, Case{-5, 280, 4}, Case{7, 290, 9}, Case{-40, 230, 11}}) {
    SCOPED_TRACE("y " + std::to_string(c.y) + " code " + std::to_string(c.code));
    const uint32_t bpp = pixel_format_bytes_per_pixel(c.code), bpr = w * bpp + 3;
    const uint32_t base = th::guest().alloc(bpr * uint32_t(c.bitmap_height));
    std::memset(th::guest().host(base), kFill, bpr * size_t(c.bitmap_height));
    const int32_t r0 = std::max(0, -c.y), r1 = std::min(h, c.bitmap_height - c.y);
    const int32_t hole_row = r0 + 131;  // inside the second run of rows
    hole_begin = base + uint32_t(c.y + hole_row) * bpr;
    hole_end = hole_begin + 1;
    resolved_addresses.clear();
    write_picture(tall.data(), w, h, ReadBackTarget{base, bpr, c.code, w, c.bitmap_height, 0, c.y, w, h},
                  record_and_resolve);
    hole_begin = hole_end = 0;

    for (size_t i = 1; i < resolved_addresses.size(); ++i)
      ASSERT_GE(resolved_addresses[i], resolved_addresses[i - 1]) << "call " << i;
    std::vector<uint32_t> firsts;
    for (uint32_t a : resolved_addresses)
      if ((a - base) % bpr == 0) firsts.push_back(a);
    ASSERT_EQ(firsts.size(), size_t(r1 - r0));
    for (int32_t r = r0; r < r1; ++r) EXPECT_EQ(firsts[size_t(r - r0)], base + uint32_t(c.y + r) * bpr);

    for (int32_t r = r0; r < r1; ++r) {
      const uint8_t* row = th::guest().host(base + uint32_t(c.y + r) * bpr);
      uint8_t want[4];
      for (int32_t j = 0; j < w; ++j) {
        convert_pixel(c.code, &tall[(size_t(h - 1 - r) * w + j) * 4], want);
        for (uint32_t k = 0; k < bpp; ++k) {
          const uint8_t expect = r == hole_row ? kFill : want[k];
          ASSERT_EQ(row[j * bpp + k], expect) << "row " << r << " pixel " << j;
        }
      }
      for (uint32_t k = w * bpp; k < bpr; ++k) ASSERT_EQ(row[k], kFill) << "row " << r << " slack";
    }
  }
}

// Rows that share bitmap bytes: a bytes per row shorter than a row (0, one
// pixel, a row less one byte), wrapping the address space (0x7FFFFFFF puts
// even rows just below the base and odd rows 2 GiB above it, 0xFFFFFFFF
// steps back a byte) or a bottom-up bitmap (minus a row, which does not
// overlap). The rows are written in increasing order, so each shared byte
// holds what the last row to reach it wrote, whatever order the writer
// converts in.
namespace {

// Two windows of emulated memory, 2 GiB apart, in one host buffer.
constexpr uint32_t kOverlapBase = 0x40000000;
constexpr uint32_t kWindowReach = 0xC000;  // bytes on either side of a window's middle
constexpr uint32_t kWindowMiddles[2] = {kOverlapBase, kOverlapBase + 0x80000000u};
std::vector<uint8_t> overlap_memory(4 * size_t(kWindowReach));

// The offset in overlap_memory of `bytes` bytes at `address`, or -1.
int64_t overlap_offset(uint32_t address, uint32_t bytes) {
  for (int w = 0; w < 2; ++w) {
    const uint32_t into = address - (kWindowMiddles[w] - kWindowReach);
    if (into < 2 * kWindowReach && into + bytes <= 2 * kWindowReach) return int64_t(w) * 2 * kWindowReach + into;
  }
  return -1;
}

extern "C" void* resolve_overlap(uint32_t address) {
  const int64_t offset = overlap_offset(address, 1);
  return offset < 0 ? nullptr : &overlap_memory[size_t(offset)];
}

// The rule itself: rows in increasing order, pixel by pixel, each at its own
// emulated address. The bitmap is the picture's size at (0, 0).
std::vector<uint8_t> overlap_model(const std::vector<uint8_t>& picture, int32_t w, int32_t h,
                                   uint32_t code, uint32_t bytes_per_row) {
  std::vector<uint8_t> out(overlap_memory.size(), kFill);
  const uint32_t bpp = pixel_format_bytes_per_pixel(code);
  for (int32_t r = 0; r < h; ++r)
    for (int32_t j = 0; j < w; ++j) {
      const int64_t offset = overlap_offset(kOverlapBase + uint32_t(r) * bytes_per_row + uint32_t(j) * bpp, bpp);
      if (offset < 0) {
        ADD_FAILURE() << "row " << r << " leaves the windows";
        return out;
      }
      convert_pixel(code, &picture[(size_t(h - 1 - r) * w + j) * 4], &out[size_t(offset)]);
    }
  return out;
}

}  // namespace

TEST_F(OffscreenClipTest, OverlappingRowsEndAsWrittenInIncreasingOrder) {
  // An odd width for the kernels' tails, and a picture of four pixels; 129
  // and 300 rows span more than one block of rows.
  const int32_t sizes[][2] = {{37, 2}, {37, 129}, {37, 300}, {2, 2}};
  for (const auto& size : sizes) {
    const int32_t w = size[0], h = size[1];
    std::vector<uint8_t> pic(size_t(w) * h * 4);
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = uint8_t(i * 2654435761u >> 13);
    for (uint32_t code = kFirstPixelFormat; code <= kLastPixelFormat; ++code) {
      const uint32_t bpp = pixel_format_bytes_per_pixel(code), row = uint32_t(w) * bpp;
      for (uint32_t bpr : {0u, bpp, row - 1, 0x7FFFFFFFu, 0xFFFFFFFFu, 0u - row}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " code " + std::to_string(code) +
                     " bytes per row " + std::to_string(bpr));
        const std::vector<uint8_t> want = overlap_model(pic, w, h, code, bpr);
        std::fill(overlap_memory.begin(), overlap_memory.end(), kFill);
        write_picture(pic.data(), w, h, ReadBackTarget{kOverlapBase, bpr, code, w, h, 0, 0, w, h},
                      resolve_overlap);
        const auto diff = std::mismatch(want.begin(), want.end(), overlap_memory.begin());
        EXPECT_TRUE(diff.first == want.end()) << "first wrong byte at offset " << diff.first - want.begin();
      }
    }
  }
}

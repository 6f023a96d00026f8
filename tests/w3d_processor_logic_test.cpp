// The W3D processor's logic that needs no GL: word counts, tables, trace
// lines, element-by-element guest reads, image extents, palette expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "test_host.h"
#include "w3d/processor.h"
#include "w3d/processor_memory.h"
#include "w3d/processor_commands.h"
#include "w3d/processor_tables.h"
#include "w3d/processor_textures.h"
#include "w3d/processor_trace.h"
#include "w3d/renderer.h"
#include "w3d_command_support.h"

using w3dt::place_command;

namespace {

class W3dLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    set_current_renderer(nullptr);
    th::guest().reset();
    trace_current_buffer = false;
    trace_texture_commands = false;
  }
  void TearDown() override {
    trace_current_buffer = false;
    trace_texture_commands = false;
  }
};

bool count_ok(uint32_t opcode, uint32_t words, std::vector<uint32_t> args = {}) {
  return w3d_word_count_matches(place_command(opcode, args, words));
}

}  // namespace

TEST_F(W3dLogic, EveryFixedOpcodeTakesExactlyItsWordCount) {
  const uint32_t fixed[][2] = {
      {0x8000, 1}, {0x8001, 7}, {0x8003, 1},  {0x8004, 3}, {0x8005, 3},  {0x8006, 3},
      {0x8007, 8}, {0x8008, 2}, {0x8009, 2},  {0x800A, 5}, {0x800B, 5},  {0x800C, 5},
      {0x800D, 5}, {0x800E, 1}, {0x8010, 6},  {0x8011, 2}, {0x8012, 4},  {0x8013, 7},
      {0x8014, 8}, {0x8015, 10}, {0x8016, 22}, {0x8017, 2}, {0x8018, 2},  {0x8019, 5},
      {0x801A, 6}, {0x801B, 4}, {0x801C, 4},  {0x801D, 2}, {0x801E, 2},  {0x801F, 5},
      {0x8020, 8}, {0x8021, 5},
  };
  for (const auto& row : fixed) {
    SCOPED_TRACE(::testing::Message() << std::hex << row[0]);
    EXPECT_TRUE(count_ok(row[0], row[1]));
    EXPECT_FALSE(count_ok(row[0], row[1] + 1));
    if (row[1] > 1) {
      EXPECT_FALSE(count_ok(row[0], row[1] - 1));
    }
  }
}

TEST_F(W3dLogic, RecordCommandsTakeSixteenWordsPerRecordUpTo256) {
  // 0x8002: n = w1, 16n + 2 words.
  EXPECT_TRUE(count_ok(0x8002, 4098, {256}));
  EXPECT_TRUE(count_ok(0x8002, 2, {0}));
  EXPECT_TRUE(count_ok(0x8002, 18, {1}));
  EXPECT_FALSE(count_ok(0x8002, 17, {1}));
  EXPECT_FALSE(count_ok(0x8002, 19, {1}));
  EXPECT_FALSE(count_ok(0x8002, 16 * 257 + 2, {257}));
  EXPECT_FALSE(count_ok(0x8002, 4098, {257}));
  EXPECT_FALSE(count_ok(0x8002, 1));  // no room for the count
  // A count whose 16n + 2 wraps the 16-bit header count is still refused.
  EXPECT_FALSE(count_ok(0x8002, 2, {0x10000000}));
  // 0x800F: n = w7, 16n + 8 words.
  EXPECT_FALSE(count_ok(0x800F, 7, {4, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(count_ok(0x800F, 8, {4, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(count_ok(0x800F, 4104, {4, 0, 0, 0, 0, 0, 256}));
  EXPECT_FALSE(count_ok(0x800F, 16 * 257 + 8, {4, 0, 0, 0, 0, 0, 257}));
  EXPECT_TRUE(count_ok(0x800F, 56, {4, 0, 0, 0, 0, 0, 3}));
  EXPECT_FALSE(count_ok(0x800F, 55, {4, 0, 0, 0, 0, 0, 3}));
  EXPECT_FALSE(count_ok(0x800F, 57, {4, 0, 0, 0, 0, 0, 3}));
}

TEST_F(W3dLogic, WithoutARendererEveryCommandIsRefusedWithResultZero) {
  // No context exists in this test, so no renderer is current.
  for (uint32_t opcode = 0x8000; opcode <= 0x8022; ++opcode) {
    uint32_t result = 0xDEAD;
    CommandView view = place_command(opcode, {1, 2, 3, 4, 5, 6, 7}, 8);
    EXPECT_FALSE(execute_w3d_command(view, &result)) << std::hex << opcode;
    EXPECT_EQ(result, 0u);
  }
}

TEST_F(W3dLogic, TablesEndAtTheirLastRow) {
  struct Case {
    const char* name;
    const uint32_t* table;
    size_t rows;
    uint32_t last_row;
    uint32_t last_value;
  };
  const Case cases[] = {
      {"primitive", kW3dPrimitiveModes, std::size(kW3dPrimitiveModes), 6, GL_LINE_STRIP},
      {"env", kW3dTextureEnvModes, std::size(kW3dTextureEnvModes), 4, GL_BLEND},
      {"blend", kW3dBlendFactors, std::size(kW3dBlendFactors), 15, GL_ONE_MINUS_CONSTANT_ALPHA},
      {"compare", kW3dCompareFunctions, std::size(kW3dCompareFunctions), 8, GL_ALWAYS},
      {"stencil func", kW3dStencilFunctions, std::size(kW3dStencilFunctions), 8, GL_NOTEQUAL},
      {"stencil op", kW3dStencilOps, std::size(kW3dStencilOps), 6, GL_INVERT},
      {"logic", kW3dLogicOps, std::size(kW3dLogicOps), 16, GL_SET},
      {"fog", kW3dFogModes, std::size(kW3dFogModes), 4, GL_EXP2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.rows, c.last_row + 1);
    EXPECT_EQ(c.table[c.last_row], c.last_value);
  }
  uint32_t value = 0xFFFF;
  EXPECT_TRUE(w3d_lookup(kW3dBlendFactors, 0, value));
  EXPECT_EQ(value, uint32_t(GL_ZERO));
  EXPECT_TRUE(w3d_lookup(kW3dStencilOps, 0, value));
  EXPECT_EQ(value, uint32_t(GL_ZERO));
  EXPECT_FALSE(w3d_lookup(kW3dBlendFactors, 16, value));
  EXPECT_FALSE(w3d_lookup(kW3dCompareFunctions, 9, value));
  EXPECT_FALSE(w3d_lookup(kW3dStencilOps, 7, value));
  EXPECT_FALSE(w3d_lookup(kW3dPrimitiveModes, 0xFFFFFFFF, value));
  // Logic operations follow GL's own order from GL_CLEAR.
  for (uint32_t n = 1; n <= 16; ++n) EXPECT_EQ(kW3dLogicOps[n], 0x1500 + n - 1);
}

TEST_F(W3dLogic, TextureFormatsSwapExactlyTheMultiByteComponents) {
  for (uint32_t format = 0; format <= 13; ++format) {
    const W3dTextureFormat& f = w3d_texture_format(format);
    bool packed_multibyte = f.gl_type != GL_UNSIGNED_BYTE && f.gl_type != 0;
    EXPECT_EQ(f.swap, packed_multibyte) << format;
    if (format == 0 || format > 11) {
      EXPECT_EQ(f.bytes_per_texel, 0u);
      EXPECT_EQ(f.gl_format, 0u);
      EXPECT_EQ(f.gl_type, 0u);
    } else {
      EXPECT_NE(f.bytes_per_texel, 0u) << format;
    }
  }
  EXPECT_EQ(w3d_texture_format(6).gl_type, uint32_t(GL_UNSIGNED_INT_8_8_8_8_REV));
  EXPECT_EQ(w3d_texture_format(9).bytes_per_texel, 2u);
  EXPECT_EQ(w3d_texture_format(4).bytes_per_texel, 3u);
}

TEST_F(W3dLogic, TraceLinesAsTheyAppearInTheLog) {
  auto line = [](uint32_t opcode, std::vector<uint32_t> args, uint32_t result, bool executed,
                 uint32_t words = 0) {
    return format_w3d_trace_line(place_command(opcode, args, words), result, executed);
  };
  EXPECT_EQ(line(0x8003, {}, 0, true), "W3D 8003: -> 0");
  EXPECT_EQ(line(0x8010, {6, 64, 32, 0x100000, 0}, 3, true), "W3D 8010: 6 40 20 100000 0 -> 3");
  EXPECT_EQ(line(0x8010, {6, 64, 32, 0x100000, 0}, 0, false),
            "W3D 8010: 6 40 20 100000 0 -> 0 (bad)");
  EXPECT_EQ(line(0x8FFF, {0xABCDEF01}, 0, false), "W3D 8FFF: ABCDEF01 -> 0 (bad)");
  EXPECT_EQ(line(0x8010, {1}, 0xFFFFFFFF, true), "W3D 8010: 1 -> -1");

  // w1 to w29 are 0x101 to 0x11D; at most w1 to w21 are printed.
  std::vector<uint32_t> args;
  std::string w1_to_w21;
  for (uint32_t i = 1; i <= 29; ++i) {
    args.push_back(0x100 + i);
    char hex[16];
    std::snprintf(hex, sizeof hex, " %X", unsigned(0x100 + i));
    if (i <= 21) w1_to_w21 += hex;
  }
  std::vector<uint32_t> first21(args.begin(), args.begin() + 21);
  EXPECT_EQ(line(0x8016, first21, 0, true), "W3D 8016:" + w1_to_w21 + " -> 0");
  EXPECT_EQ(line(0x8016, args, 0, false, 30), "W3D 8016:" + w1_to_w21 + " ... -> 0 (bad)");
  std::vector<uint32_t> first22(args.begin(), args.begin() + 22);
  EXPECT_EQ(line(0x8016, first22, 0, true), "W3D 8016:" + w1_to_w21 + " ... -> 0");
  // The longest line fits its buffer whole.
  std::vector<uint32_t> wide(29, 0xFFFFFFFF);
  std::string longest = line(0x8002, wide, 0x80000000, false, 30);
  EXPECT_LT(longest.size(), 320u);
  EXPECT_EQ(longest.substr(longest.size() - 25), " ... -> -2147483648 (bad)");
}

TEST_F(W3dLogic, TraceFlagsChooseTheTracedCommands) {
  const uint16_t texture_commands[] = {0x8010, 0x8011, 0x8012, 0x8013, 0x8014, 0x8015, 0x8021};
  for (uint16_t op = 0x8000; op <= 0x8022; ++op) EXPECT_FALSE(w3d_command_traced(op));
  trace_texture_commands = true;
  for (uint16_t op = 0x8000; op <= 0x8022; ++op) {
    bool texture = std::find(std::begin(texture_commands), std::end(texture_commands), op) !=
                   std::end(texture_commands);
    EXPECT_EQ(w3d_command_traced(op), texture) << std::hex << op;
  }
  trace_texture_commands = false;
  trace_current_buffer = true;
  for (uint16_t op = 0x8000; op <= 0x8FFF; ++op) EXPECT_TRUE(w3d_command_traced(op));
}

TEST_F(W3dLogic, ElementsResolveOneByOneAndMissingOnesReadZero) {
  th::Guest& g = th::guest();
  AddressResolver resolve = &th::guest_resolve;
  uint32_t a = g.alloc(16);
  g.put_u32(a, 0x11223344);
  g.put_f64(a + 8, -2.5);
  EXPECT_EQ(guest_u8(resolve, a), 0x11);
  EXPECT_EQ(guest_u16(resolve, a + 1), 0x2233);
  EXPECT_EQ(guest_u32(resolve, a), 0x11223344u);
  EXPECT_EQ(guest_f64(resolve, a + 8), -2.5);

  // Address 0 reads 0 without asking the resolver.
  uint64_t calls = th::resolve_calls;
  EXPECT_EQ(guest_u32(resolve, 0), 0u);
  EXPECT_EQ(th::resolve_calls, calls);
  // Unbacked memory, and an element that runs off the top of the space.
  EXPECT_EQ(guest_u32(resolve, 0x00001000), 0u);
  g.put_u32(0xFFFFFFFC, 0xCAFEF00D);
  EXPECT_EQ(guest_u32(resolve, 0xFFFFFFFC), 0xCAFEF00Du);
  g.put_u8(0xFFFFFFFE, 0x7F);
  EXPECT_EQ(guest_u8(resolve, 0xFFFFFFFE), 0x7F);
  EXPECT_EQ(guest_u32(resolve, 0xFFFFFFFE), 0u);

  // Consecutive elements may lie apart on the host: each reads whole, but
  // one that straddles the seam is not read across it.
  uint32_t seam = th::kSplitBase + th::kSplitSize;
  g.put_u32(seam - 4, 0xA1A2A3A4);
  g.put_u32(seam, 0xB1B2B3B4);
  EXPECT_EQ(guest_u32(resolve, seam - 4), 0xA1A2A3A4u);
  EXPECT_EQ(guest_u32(resolve, seam), 0xB1B2B3B4u);
  EXPECT_EQ(guest_u32(resolve, seam - 2), 0u);
  EXPECT_EQ(guest_u16(resolve, seam - 1), 0u);
  EXPECT_EQ(guest_u8(resolve, seam - 1), 0xA4);
  // Writes to 0, to unbacked memory and across the seam are skipped.
  put_guest_u32(resolve, 0, 1);
  put_guest_u32(resolve, 0x00001000, 1);
  put_guest_u32(resolve, seam - 2, 0x01020304);
  EXPECT_EQ(g.u32(seam - 4), 0xA1A2A3A4u);
  EXPECT_EQ(g.u32(seam), 0xB1B2B3B4u);
  put_guest_u32(resolve, a, 0xDEADBEEF);
  EXPECT_EQ(g.u32(a), 0xDEADBEEFu);

  // A double is two words resolved apart, so one split by the seam reads.
  g.put_f64(seam - 4, 3.0);
  EXPECT_EQ(guest_f64(resolve, seam - 4), 3.0);
  // Half of a double missing reads as 0 bits for that half.
  uint32_t end = g.main_end();
  g.put_u32(end - 4, 0x40080001);
  EXPECT_EQ(guest_f64(resolve, end - 4), words_to_f64(0x40080001, 0));
}

TEST_F(W3dLogic, ImageExtentIsWholeRowsOfTheRowLengthAndAWholeLastRow) {
  struct Case {
    UnpackState unpack;
    int32_t width, height;
    uint32_t bpp;
    uint64_t bytes;
  };
  const Case cases[] = {
      {{0, 1}, 3, 2, 3, 18},       // packed rows
      {{0, 4}, 3, 2, 3, 24},       // rows padded to 4 bytes
      {{0, 8}, 5, 3, 3, 48},       // 15-byte rows padded to 16
      {{16, 1}, 8, 2, 4, 128},     // a row length of 16 texels
      {{16, 1}, 8, 1, 4, 64},
      {{4, 1}, 8, 2, 4, 48},       // a row length below the width: the last row is read whole
      {{22, 1}, 23, 15, 4, 1324},  // 14 rows of 88 bytes, then 23 texels
      {{1, 4}, 3, 3, 2, 14},       // rows of one texel padded to 4 bytes, then 3 texels
      {{0, 1}, 0, 5, 4, 0},        // nothing to read
      {{0, 1}, 5, -1, 4, 0},
      {{0, 1}, 5, 5, 0, 0},        // a format outside the table
  };
  for (const Case& c : cases) {
    uint64_t bytes = 1;
    ASSERT_TRUE(unpack_extent(c.unpack, c.width, c.height, c.bpp, bytes));
    EXPECT_EQ(bytes, c.bytes) << c.width << "x" << c.height;
  }
  // The largest sizes still compute, and no 32-bit space backs them.
  uint64_t bytes = 0;
  EXPECT_TRUE(unpack_extent({0x7FFFFFFF, 8}, 0x7FFFFFFF, 0x7FFFFFFF, 4, bytes));
  EXPECT_GT(bytes, uint64_t(0xFFFFFFFF));
}

TEST_F(W3dLogic, PaletteExpansionTurnsIndicesIntoRgbaBytes) {
  th::Guest& g = th::guest();
  std::vector<uint32_t> palette(256, 0);
  palette[5] = 0x80112233;  // alpha 0x80, red 0x11, green 0x22, blue 0x33
  palette[7] = 0xFF0000FF;
  palette[0] = 0x01020304;
  // A 2 x 2 image in rows of 3 bytes: 5 7 x / 7 5 x.
  uint32_t indices = g.alloc(8);
  const uint8_t rows[] = {5, 7, 99, 7, 5, 99};
  g.put_bytes(indices, rows, sizeof rows);
  CommandView view = w3dt::resolver_view();

  std::vector<uint8_t> rgba = expand_indexed_texels(view, palette, indices, 2, 2, 3, 1024);
  const std::vector<uint8_t> want = {0x11, 0x22, 0x33, 0x80, 0x00, 0x00, 0xFF, 0xFF,
                                     0x00, 0x00, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x80};
  EXPECT_EQ(rgba, want);

  // Stride 0 means the width: the rows are 5 7 and 99 7.
  rgba = expand_indexed_texels(view, palette, indices, 2, 2, 0, 1024);
  ASSERT_EQ(rgba.size(), 16u);
  EXPECT_EQ(rgba[8 + 3], 0x00);  // entry 99 is zero
  EXPECT_EQ(rgba[12 + 2], 0xFF);

  // Indices that cannot be read use entry 0.
  rgba = expand_indexed_texels(view, palette, 0, 1, 1, 0, 1024);
  EXPECT_EQ(rgba, (std::vector<uint8_t>{0x02, 0x03, 0x04, 0x01}));
  rgba = expand_indexed_texels(view, palette, 0x00001000, 1, 1, 0, 1024);
  EXPECT_EQ(rgba, (std::vector<uint8_t>{0x02, 0x03, 0x04, 0x01}));

  // A palette that is not 256 entries long leaves every texel (0, 0, 0, 0).
  EXPECT_EQ(expand_indexed_texels(view, empty_palette, indices, 2, 1, 0, 1024),
            std::vector<uint8_t>(8, 0));
  std::vector<uint32_t> short_palette(255, 0xFFFFFFFF);
  EXPECT_EQ(expand_indexed_texels(view, short_palette, indices, 2, 1, 0, 1024),
            std::vector<uint8_t>(8, 0));

  // No texels, and sizes beyond the largest texture, give nothing at all.
  EXPECT_TRUE(expand_indexed_texels(view, palette, indices, 0, 4, 0, 1024).empty());
  EXPECT_TRUE(expand_indexed_texels(view, palette, indices, 4, -1, 0, 1024).empty());
  EXPECT_TRUE(expand_indexed_texels(view, palette, indices, 1025, 1, 0, 1024).empty());
  EXPECT_TRUE(expand_indexed_texels(view, palette, indices, 1, 0x7FFFFFFF, 0, 1024).empty());
  EXPECT_EQ(expand_indexed_texels(view, palette, indices, 1024, 1, 0, 1024).size(), 4096u);
}

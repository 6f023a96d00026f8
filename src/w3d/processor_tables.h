// The fixed tables of the W3D command set: word counts per opcode, and the
// small W3D numbers turned into GL enumerations. Every table is indexed by
// the W3D number; a number past the last row is not in the table.
#pragma once
#include <cstddef>
#include <cstdint>
#include "commands/command_view.h"
#include "common/gl.h"

constexpr uint32_t kW3dFirstOpcode = 0x8000;
constexpr uint32_t kW3dLastOpcode = 0x8021;
// Vertex records per 0x8002 or 0x800F command.
constexpr uint32_t kW3dMaxRecords = 256;
constexpr uint32_t kW3dRecordWords = 16;

// Word count of one opcode, header included. Commands that carry vertex
// records have `words` fixed words plus 16 per record, the record count
// being word `record_count_word` (0 for commands without records).
struct W3dCommandSize {
  uint16_t words;
  uint8_t record_count_word;
};

inline constexpr W3dCommandSize kW3dCommandSizes[] = {
    {1, 0},   // 0x8000 init shading
    {7, 0},   // 0x8001 begin
    {2, 1},   // 0x8002 vertices: 16n + 2, n = w1
    {1, 0},   // 0x8003 end
    {3, 0},   // 0x8004 set state
    {3, 0},   // 0x8005 blend function
    {3, 0},   // 0x8006 alpha function
    {8, 0},   // 0x8007 fog
    {2, 0},   // 0x8008 depth function
    {2, 0},   // 0x8009 logic operation
    {5, 0},   // 0x800A colour mask
    {5, 0},   // 0x800B current colour
    {5, 0},   // 0x800C scissor
    {5, 0},   // 0x800D clear colour
    {1, 0},   // 0x800E clear depth
    {8, 7},   // 0x800F primitive: 16n + 8, n = w7
    {6, 0},   // 0x8010 create texture
    {2, 0},   // 0x8011 delete texture
    {4, 0},   // 0x8012 texture filter
    {7, 0},   // 0x8013 texture environment
    {8, 0},   // 0x8014 texture wrap
    {10, 0},  // 0x8015 update texture
    {22, 0},  // 0x8016 draw arrays
    {2, 0},   // 0x8017 point size
    {2, 0},   // 0x8018 line width
    {5, 0},   // 0x8019 read depth span
    {6, 0},   // 0x801A write depth span
    {4, 0},   // 0x801B stencil function
    {4, 0},   // 0x801C stencil operation
    {2, 0},   // 0x801D stencil mask
    {2, 0},   // 0x801E clear stencil
    {5, 0},   // 0x801F read stencil span
    {8, 0},   // 0x8020 write stencil block
    {5, 0},   // 0x8021 chroma key
};
static_assert(sizeof kW3dCommandSizes / sizeof kW3dCommandSizes[0] ==
                  kW3dLastOpcode - kW3dFirstOpcode + 1,
              "one size per W3D opcode");

// Whether the command's word count is exactly its opcode's. The opcode must
// lie in 0x8000..0x8021. For the record-carrying commands only the record
// count word is read, and only once the command is long enough to hold it.
inline bool w3d_word_count_matches(const CommandView& view) {
  const W3dCommandSize& size = kW3dCommandSizes[view.opcode() - kW3dFirstOpcode];
  if (size.record_count_word == 0) return view.word_count == size.words;
  if (view.word_count < size.words) return false;
  uint32_t records = view.word(size.record_count_word);
  if (records > kW3dMaxRecords) return false;
  return view.word_count == kW3dRecordWords * records + size.words;
}

// Looks `number` up in `table`: false when it lies past the last row.
template <size_t N>
inline bool w3d_lookup(const uint32_t (&table)[N], uint32_t number, uint32_t& value) {
  if (number >= N) return false;
  value = table[number];
  return true;
}

// W3D primitive number (0x8016) to GL mode; the only table without a 0 row.
inline constexpr uint32_t kW3dPrimitiveModes[] = {
    GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP, GL_POINTS,
    GL_LINES,     GL_LINE_LOOP,    GL_LINE_STRIP,
};

// Texture environment mode; 0 sets no mode.
inline constexpr uint32_t kW3dTextureEnvModes[] = {0, GL_REPLACE, GL_DECAL, GL_MODULATE, GL_BLEND};

inline constexpr uint32_t kW3dBlendFactors[] = {
    GL_ZERO,
    GL_ZERO,
    GL_ONE,
    GL_SRC_COLOR,
    GL_DST_COLOR,
    GL_ONE_MINUS_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_SRC_ALPHA_SATURATE,
    GL_CONSTANT_COLOR,
    GL_ONE_MINUS_CONSTANT_COLOR,
    GL_CONSTANT_ALPHA,
    GL_ONE_MINUS_CONSTANT_ALPHA,
};

// Alpha and depth functions; the order differs from the stencil functions.
inline constexpr uint32_t kW3dCompareFunctions[] = {
    0, GL_NEVER, GL_LESS, GL_GEQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_EQUAL, GL_ALWAYS,
};

inline constexpr uint32_t kW3dStencilFunctions[] = {
    0, GL_NEVER, GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GEQUAL, GL_GREATER, GL_NOTEQUAL,
};

inline constexpr uint32_t kW3dStencilOps[] = {
    GL_ZERO, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT,
};

// 1..16 are GL's own sixteen logic operations in GL's order.
inline constexpr uint32_t kW3dLogicOps[] = {
    0,         GL_CLEAR,        GL_AND,          GL_AND_REVERSE, GL_COPY, GL_AND_INVERTED,
    GL_NOOP,   GL_XOR,          GL_OR,           GL_NOR,         GL_EQUIV, GL_INVERT,
    GL_OR_REVERSE, GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND,    GL_SET,
};

inline constexpr uint32_t kW3dFogModes[] = {0, GL_LINEAR, GL_EXP, GL_EXP2, GL_EXP2};

// Texel layout of a W3D texture format: bytes per texel and what GL is told.
// `swap` asks GL to swap the bytes of each multi-byte component, which turns
// the big-endian emulated values into host order.
struct W3dTextureFormat {
  uint32_t bytes_per_texel;
  uint32_t gl_format;
  uint32_t gl_type;
  bool swap;
};

inline constexpr W3dTextureFormat kW3dTextureFormats[] = {
    {0, 0, 0, false},                                                   // 0: none
    {1, GL_COLOR_INDEX, GL_UNSIGNED_BYTE, false},                       // 1: colour index
    {2, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true},                  // 2: A1 R5 G5 B5
    {2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true},                         // 3: R5 G6 B5
    {3, GL_RGB, GL_UNSIGNED_BYTE, false},                               // 4: R, G, B bytes
    {2, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true},                  // 5: A4 R4 G4 B4
    {4, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true},                    // 6: 0xAARRGGBB
    {1, GL_ALPHA, GL_UNSIGNED_BYTE, false},                             // 7: alpha
    {1, GL_LUMINANCE, GL_UNSIGNED_BYTE, false},                         // 8: luminance
    {2, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false},                   // 9: luminance, alpha
    {1, GL_INTENSITY, GL_UNSIGNED_BYTE, false},                         // 10: intensity
    {4, GL_RGBA, GL_UNSIGNED_BYTE, false},                              // 11: R, G, B, A bytes
};

// Formats 0 and above 11 give the empty row: GL format and type 0, which GL
// rejects, so no texels are read.
inline const W3dTextureFormat& w3d_texture_format(uint32_t number) {
  constexpr size_t rows = sizeof kW3dTextureFormats / sizeof kW3dTextureFormats[0];
  return kW3dTextureFormats[number < rows ? number : 0];
}

// The small W3D numbers turned into GL enumerations. Every table is indexed
// by the W3D number; a number past the last row is not in the table.
#pragma once
#include <cstddef>
#include <cstdint>
#include "common/gl.h"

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

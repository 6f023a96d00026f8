// The client-array draw driven directly: conversion of the big-endian arrays,
// the GL calls of a draw (recorded on their way to GL), the bounds and the
// pictures drawn on a legacy GL context of the test's own.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "commands/client_array_draw.h"
#include "commands/extensions.h"
#include "extension_gl_spy.h"
#include "extension_support.h"
#include "legacy_gl_fixture.h"

namespace {

using Floats = std::vector<float>;
using Texts = std::vector<std::string>;
// The most elements one draw may convert. DrawsAtTheLimits shows it: first kLimit - 3 with count 3
// draws "glDrawArrays(0x0, 1048573, 3)", so kLimit is 1048576.
constexpr uint32_t kLimit = kMaxClientArrayElements;

// ---------------------------------------------------------------------------
// Conversion: no GL involved.

class ClientArrayConversionTest : public ::testing::Test {
 protected:
  // Each test starts from empty guest memory, so addresses from alloc and place_* never carry over
  // between tests.
  void SetUp() override { th::guest().reset(); }

  // convert_client_array needs a placed command view; a default DrawWords supplies one.
  CommandView view() { return place_command(DrawWords{}.words()); }

  bool convert(uint32_t size, uint32_t type, uint32_t stride, uint32_t address, uint32_t n,
               ConvertedClientArray& out) {
    // The leading true marks the array as enabled.
    ClientArrayDescriptor d{true, size, type, stride, address};
    return convert_client_array(view(), d, n, out);
  }
};

// Writes `bytes` bytes of `value`, most significant first.
void put_be(uint32_t address, uint64_t value, uint32_t bytes) {
  // Writes most significant byte first. For example, bytes 2 with value 0x0102 puts 0x01 at
  // address and 0x02 at address + 1.
  for (uint32_t i = 0; i < bytes; ++i) th::guest().put_u8(address + i, uint8_t(value >> (8 * (bytes - 1 - i))));
}

// memcpy copies the float's bit pattern without breaking aliasing rules, and put_be then stores
// that pattern big-endian.
uint64_t f32_bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

uint64_t f64_bits(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

TEST_F(ClientArrayConversionTest, EveryTypeBecomesItsHostValue) {
  struct Case {
    uint32_t type;
    uint32_t bytes;          // of one component in memory
    uint64_t components[4];  // two elements of two components
    Floats want;
  };
  // The wanted floats show rounding to the nearest float. 0x7FFFFFFF as GL_INT becomes 2147483648,
  // 0xFFFFFFFF as GL_UNSIGNED_INT becomes 4294967296, and the double 1e300 overflows float to
  // infinity.
  const Case cases[] = {
      {GL_BYTE, 1, {0xFF, 0x7F, 0x80, 0x01}, {-1, 127, -128, 1}},
      {GL_SHORT, 2, {0x8000, 0x7FFF, 0xFFFE, 0x0102}, {-32768, 32767, -2, 258}},
      // Not normalised: 65535 stays 65535.
      {GL_UNSIGNED_SHORT, 2, {0xFFFF, 0, 0x8000, 0x0102}, {65535, 0, 32768, 258}},
      {GL_INT, 4, {0xFFFFFFFB, 0x7FFFFFFF, 0x80000000, 0x01020304}, {-5, 2147483648.0f, -2147483648.0f, 16909060}},
      // 16777217 has no float; the nearest (even) one is 16777216.
      {GL_UNSIGNED_INT, 4, {0xFFFFFFFF, 1, 0x01000001, 0x80000000}, {4294967296.0f, 1, 16777216, 2147483648.0f}},
      {GL_FLOAT, 4, {f32_bits(1.5f), f32_bits(-0.25f), f32_bits(1e30f), f32_bits(3)}, {1.5f, -0.25f, 1e30f, 3}},
      {GL_DOUBLE, 8, {f64_bits(0.1), f64_bits(-2.5), f64_bits(1e300), f64_bits(1.0 / 3)},
       {float(0.1), -2.5f, INFINITY, float(1.0 / 3)}},
      // An unknown type reads four bytes a component and keeps the first.
      {0x1407, 4, {0x07AABBCC, 0xFF000000, 0x00FFFFFF, 0x80010203}, {7, 255, 0, 128}},
  };
  for (const Case& c : cases) {
    // An odd stride with filler between elements, at an odd address.
    uint32_t stride = 2 * c.bytes + 3;
    uint32_t base = th::guest().alloc(64) + 1;
    // Fills 2 * stride bytes with 0xEE so that a read of filler shows in the result. For GL_SHORT
    // the stride is 7: element 0 uses bytes 0-3, filler fills bytes 4-6, element 1 uses bytes
    // 7-10, and filler fills bytes 11-13.
    for (uint32_t i = 0; i < 2 * stride; ++i) th::guest().put_u8(base + i, 0xEE);
    for (uint32_t e = 0; e < 2; ++e)
      for (uint32_t k = 0; k < 2; ++k) put_be(base + e * stride + k * c.bytes, c.components[2 * e + k], c.bytes);
    ConvertedClientArray out;
    ASSERT_TRUE(convert(2, c.type, stride, base, 2, out)) << std::hex << c.type;
    EXPECT_EQ(out.floats, c.want) << std::hex << c.type;
    // Only GL_UNSIGNED_BYTE goes to bytes; every other type, the unknown one included, fills
    // floats.
    EXPECT_TRUE(out.bytes.empty());
    // The width the conversion reads matches client_array_component_bytes, which is 4 for the
    // unknown type.
    EXPECT_EQ(client_array_component_bytes(c.type), c.bytes);
  }
}

TEST_F(ClientArrayConversionTest, UnsignedBytesStayBytes) {
  // Size 3 with stride 5: three bytes, then two filler bytes. The last element needs no filler
  // after it, so 2 * 5 + 3 = 13 bytes are enough.
  uint32_t base = th::guest().place_bytes("\x10\x20\x30\xEE\xEE\x40\x50\x60\xEE\xEE\xFF\x00\x7F", 13);
  ConvertedClientArray out;
  ASSERT_TRUE(convert(3, GL_UNSIGNED_BYTE, 5, base, 3, out));
  // Unsigned bytes are copied raw, with no conversion to floats and no normalising.
  EXPECT_EQ(out.bytes, (std::vector<uint8_t>{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xFF, 0x00, 0x7F}));
  EXPECT_TRUE(out.floats.empty());
}

TEST_F(ClientArrayConversionTest, StrideIsTheDistanceBetweenElementStarts) {
  uint32_t base = th::guest().alloc(32);
  // The shorts read back as 1 to 6, so put_u16 stores them in the big-endian order that the
  // conversion reads.
  for (uint32_t i = 0; i < 6; ++i) th::guest().put_u16(base + 2 * i, uint16_t(i + 1));
  ConvertedClientArray out;
  // Stride 0: every element is element 0, not a tightly packed array.
  ASSERT_TRUE(convert(2, GL_UNSIGNED_SHORT, 0, base, 3, out));
  EXPECT_EQ(out.floats, (Floats{1, 2, 1, 2, 1, 2}));
  // A stride smaller than an element makes elements overlap.
  ASSERT_TRUE(convert(3, GL_UNSIGNED_SHORT, 2, base, 3, out));
  // Element e starts at short e and reads three shorts: 1,2,3 then 2,3,4 then 3,4,5.
  EXPECT_EQ(out.floats, (Floats{1, 2, 3, 2, 3, 4, 3, 4, 5}));
}

TEST_F(ClientArrayConversionTest, OnlyTheExactExtentMustBeBacked) {
  // main_end is one past the last backed byte: an array of 32 bytes placed at end - 32 converts.
  const uint32_t end = th::guest().main_end();
  struct Case {
    const char* what;
    uint32_t size, type, stride, address, n;
    bool converts;
  };
  // More extents, worked through. An unknown type with size 1 and stride 4 needs 4 + 4 = 8 bytes,
  // which is one past the end from end - 7. 0xFFFFFFF8 + 8 reaches 2^32 exactly, and a second
  // element would wrap. Stride 0xFFFFFFFF times two overflows 32 bits. Eight 16-byte elements need
  // 128 bytes, and 64 bytes before the end of the split block cross into the next block. Sizes 0,
  // 5 and 0xFFFFFFFF are refused outright.
  const Case cases[] = {
      // Three elements of two floats, stride 12: (3 - 1) * 12 + 8 = 32 bytes.
      {"ends at the last backed byte", 2, GL_FLOAT, 12, end - 32, 3, true},
      {"one byte past the backed memory", 2, GL_FLOAT, 12, end - 31, 3, false},
      {"stride 0 reads element 0 only", 2, GL_FLOAT, 0, end - 8, kLimit, true},
      {"an unknown type counts four bytes a component", 1, 0x1407, 4, end - 7, 2, false},
      {"a double component is eight bytes", 1, GL_DOUBLE, 8, end - 16, 2, true},
      {"a double component is eight bytes, one short", 1, GL_DOUBLE, 8, end - 15, 2, false},
      {"the last bytes of the address space", 2, GL_FLOAT, 8, 0xFFFFFFF8, 1, true},
      {"wrapping past the address space", 2, GL_FLOAT, 8, 0xFFFFFFF8, 2, false},
      {"a stride beyond the address space", 1, GL_FLOAT, 0xFFFFFFFF, th::kMainBase, 3, false},
      {"inside one host block", 4, GL_FLOAT, 16, th::kSplitBase, 8, true},
      {"across two host blocks", 4, GL_FLOAT, 16, th::kSplitBase + th::kSplitSize - 64, 8, false},
      {"an unbacked address", 2, GL_FLOAT, 8, 0x20000000, 1, false},
      {"size 0", 0, GL_FLOAT, 8, th::kMainBase, 1, false},
      {"size 5", 5, GL_FLOAT, 20, th::kMainBase, 1, false},
      {"size 0xFFFFFFFF", 0xFFFFFFFF, GL_FLOAT, 8, th::kMainBase, 1, false},
  };
  for (const Case& c : cases) {
    ConvertedClientArray out;
    // Prefilling with 9s shows that a failed conversion empties both vectors and that a successful
    // one replaces their contents instead of appending.
    out.floats = {9};
    out.bytes = {9};
    EXPECT_EQ(convert(c.size, c.type, c.stride, c.address, c.n, out), c.converts) << c.what;
    // A successful conversion yields n * size floats, even when the stride is 0.
    size_t entries = c.converts ? size_t(c.n) * c.size : 0;
    EXPECT_EQ(out.floats.size(), entries) << c.what;
    EXPECT_TRUE(out.bytes.empty()) << c.what;
  }
}

TEST_F(ClientArrayConversionTest, EachArrayIsResolvedAsOneBlock) {
  std::vector<float> values(3000);
  // 3000 floats make 1000 elements of three with stride 12, which is 12000 bytes of guest memory.
  ArrayWords a = place_float_array(values, 3);
  ConvertedClientArray out;
  uint64_t before = th::resolve_calls;
  ASSERT_TRUE(convert(3, GL_FLOAT, 12, a.address, 1000, out));
  // Its two ends and each page it crosses, not one call per element.
  EXPECT_LE(th::resolve_calls - before, th::block_resolve_calls(values.size() * 4));
}

// ---------------------------------------------------------------------------
// Draws on a legacy GL context.

class ClientArrayDrawTest : public LegacyGlSuite<64> {
 protected:
  void SetUp() override {
    LegacyGlSuite::SetUp();
    // The viewport matches the window, so clip coordinates -1 to 1 span every pixel that pixel()
    // reads.
    glViewport(0, 0, gl.width, gl.height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Any GL error left behind by a test's draw fails that test.
  void TearDown() override { EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); }

  // Executes the draw as the extension processor does; the result must stay 0.
  void draw(const DrawWords& d) {
    // A non-zero preset means a draw that never writes the result fails the check.
    uint32_t result = 0xDEADBEEF;
    EXPECT_TRUE(execute_gl_extension_command(place_command(d.words()), &result));
    EXPECT_EQ(result, 0u);
  }

  // A window pixel as 0xRRGGBBAA, x and y as fractions of the window.
  uint32_t pixel(double fx, double fy) {
    return th::read_pixel_rgba(int(fx * gl.width), int(fy * gl.height));
  }
};

// Two triangles covering x0..x1 over the whole height, in clip coordinates.
Floats quad(float x0, float x1) { return {x0, -1, x1, -1, x1, 1, x0, -1, x1, 1, x0, 1}; }

// Six vertices' worth of one colour.
template <typename T>
std::vector<T> six_times(std::vector<T> one) {
  std::vector<T> all;
  for (int i = 0; i < 6; ++i) all.insert(all.end(), one.begin(), one.end());
  return all;
}

TEST_F(ClientArrayDrawTest, DrawsWithByteAndFloatColours) {
  DrawWords d;
  d.count = 6;
  d.arrays[0] = place_float_array(quad(-1, 0), 2);
  d.arrays[1] = place_byte_array(six_times<uint8_t>({255, 0, 0, 255}), 4);
  draw(d);
  // The right half: vertices as doubles, colours as floats.
  std::vector<double> right;
  for (float v : quad(0, 1)) right.push_back(v);
  d.arrays[0] = place_double_array(right, 2);
  d.arrays[1] = place_float_array(six_times<float>({0, 0.5f, 1}), 3);
  draw(d);
  EXPECT_EQ(pixel(0.25, 0.5), 0xFF0000FFu);
  // The float green of 0.5 reads back as 0x80, that is 0.5 * 255 rounded to 128.
  EXPECT_EQ(pixel(0.75, 0.5), 0x0080FFFFu);
}

TEST_F(ClientArrayDrawTest, DrawsIndexedWithEveryIndexSize) {
  // Vertices 0-3 are the left half's corners, 4-7 the right half's; the
  // indices pick the right half only.
  Floats corners = {-1, -1, 0, -1, 0, 1, -1, 1, 0, -1, 1, -1, 1, 1, 0, 1};
  std::vector<uint8_t> colours;
  // The first four vertices are red and the last four green. A green right half over a black left
  // half therefore shows that only indices 4-7 were drawn.
  for (int i = 0; i < 8; ++i) colours.insert(colours.end(), {uint8_t(i < 4 ? 255 : 0), uint8_t(i < 4 ? 0 : 255), 0, 255});
  struct Case {
    uint32_t type, bytes;
  };
  for (Case c : {Case{GL_UNSIGNED_BYTE, 1}, Case{GL_UNSIGNED_SHORT, 2}, Case{GL_UNSIGNED_INT, 4}}) {
    SCOPED_TRACE(c.type);
    glClear(GL_COLOR_BUFFER_BIT);
    DrawWords d;
    d.count = 6;
    d.index_type = c.type;
    d.index_address = place_indices({4, 5, 6, 4, 6, 7}, c.bytes);
    d.arrays[0] = place_float_array(corners, 2);
    d.arrays[1] = place_byte_array(colours, 4);
    draw(d);
    EXPECT_EQ(pixel(0.25, 0.5), 0x000000FFu);
    EXPECT_EQ(pixel(0.75, 0.5), 0x00FF00FFu);
  }
}

// A 2x1 texture, nearest filtered, on the given unit.
GLuint two_texel_texture(GLenum unit, const uint8_t (&texels)[8]) {
  extension_entry_points.gl.active_texture(unit);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  // Modulate multiplies each texel by the current colour, which is why the test sets the colour to
  // white before drawing.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  return name;
}

TEST_F(ClientArrayDrawTest, DrawsWithTwoTextureUnits) {
  load_extension_entry_points();
  ASSERT_NE(extension_entry_points.gl.active_texture, nullptr);
  const uint8_t yellow_blue[8] = {255, 255, 0, 255, 0, 0, 255, 255};
  const uint8_t magenta_green[8] = {255, 0, 255, 255, 0, 255, 0, 255};
  GLuint t0 = two_texel_texture(GL_TEXTURE0, yellow_blue);
  GLuint t1 = two_texel_texture(GL_TEXTURE1, magenta_green);
  glColor4f(1, 1, 1, 1);

  // Unit 0 samples its left texel (yellow), unit 1 its right one (green):
  // modulated, green. Either unit reading the other's coordinates gives
  // red or black. One element with stride 0 serves every vertex.
  DrawWords d;
  d.count = 6;
  d.arrays[0] = place_float_array(quad(-1, 1), 2);
  d.arrays[2] = place_float_array({0.25f, 0.5f}, 2);
  d.arrays[2].stride = 0;
  d.arrays[3] = place_double_array({0.75, 0.5}, 2);
  d.arrays[3].stride = 0;
  draw(d);
  // The pixel is checked only after clean-up, so a failing expectation doesn't leave texturing
  // enabled on the suite's shared context.
  uint32_t got = pixel(0.5, 0.5);

  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &t1);
  extension_entry_points.gl.active_texture(GL_TEXTURE0);
  glDisable(GL_TEXTURE_2D);
  glDeleteTextures(1, &t0);
  EXPECT_EQ(got, 0x00FF00FFu);
}

TEST_F(ClientArrayDrawTest, TheContextsClientArrayStateIsKept) {
  load_extension_entry_points();
  // Static arrays give fixed addresses that the restored pointers can be compared against. Their
  // contents are never drawn.
  static const float own_vertices[9] = {};
  static const float own_coords[4] = {};
  // The context's own client arrays: vertices and normals enabled, colours disabled, and a texture
  // array on unit 1 with unit 1 left active. The draw must hand all of these back unchanged.
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 12, own_vertices);
  glEnableClientState(GL_NORMAL_ARRAY);
  glNormalPointer(GL_FLOAT, 0, own_vertices);
  glDisableClientState(GL_COLOR_ARRAY);
  extension_entry_points.gl.client_active_texture(GL_TEXTURE1);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glTexCoordPointer(2, GL_FLOAT, 0, own_coords);

  DrawWords d;
  d.count = 3;
  d.arrays[0] = place_float_array({-1, -1, 1, -1, 1, 1}, 2);
  d.arrays[1] = place_byte_array({255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}, 4);
  d.arrays[2] = place_float_array({0, 0, 0, 0, 0, 0}, 2);
  draw(d);

  GLint active = 0, vertex_size = 0, vertex_stride = 0;
  void* pointer = nullptr;
  glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &active);
  EXPECT_EQ(active, GL_TEXTURE1);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, own_coords);
  extension_entry_points.gl.client_active_texture(GL_TEXTURE0);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
  EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
  EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
  glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
  EXPECT_EQ(pointer, own_vertices);
  glGetIntegerv(GL_VERTEX_ARRAY_SIZE, &vertex_size);
  glGetIntegerv(GL_VERTEX_ARRAY_STRIDE, &vertex_stride);
  EXPECT_EQ(vertex_size, 3);
  EXPECT_EQ(vertex_stride, 12);
  // The draw itself did happen.
  EXPECT_EQ(pixel(0.9, 0.1), 0xFF0000FFu);

  // Undoes the test's client state for the tests that follow on the same context.
  extension_entry_points.gl.client_active_texture(GL_TEXTURE1);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  extension_entry_points.gl.client_active_texture(GL_TEXTURE0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
}

TEST_F(ClientArrayDrawTest, SetsUpEveryArrayInOrderAroundTheDraw) {
  DrawWords d;
  d.mode = GL_POINTS;
  d.first = 5;
  d.count = 3;
  Floats vertices;
  for (int i = 0; i < 8; ++i) vertices.insert(vertices.end(), {float(i), float(-i), 0.5f});
  d.arrays[0] = place_float_array(vertices, 3);
  std::vector<uint8_t> colours(4 * 8);
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = uint8_t(i);
  d.arrays[1] = place_byte_array(colours, 4);
  // Array 2 is disabled but still carries an address. The expected calls disable it on unit 0
  // instead of setting a pointer.
  d.arrays[2] = ArrayWords{0, 2, GL_FLOAT, 8, d.arrays[0].address};  // disabled
  // Unit 1 gets one-component GL_SHORT coordinates 0, 10, ..., 70. They reach GL as floats.
  d.arrays[3] = ArrayWords{1, 1, GL_SHORT, 2, th::guest().alloc(16)};
  for (uint32_t i = 0; i < 8; ++i) th::guest().put_u16(d.arrays[3].address + 2 * i, uint16_t(10 * i));
  GlSpyScope spy;
  draw(d);
  // The push comes before any change and the pop after the draw, which is how the previous test's
  // state survives. Every pointer has stride 0 because the copies are tightly packed.
  EXPECT_EQ(gl_spy_state_texts(), (Texts{
                                "glPushClientAttrib(0x2)",
                                "glEnableClientState(0x8074)",
                                "glVertexPointer(3, 0x1406, 0)",
                                "glEnableClientState(0x8076)",
                                "glColorPointer(4, 0x1401, 0)",
                                "glClientActiveTexture(0x84c0)",
                                "glDisableClientState(0x8078)",
                                "glClientActiveTexture(0x84c1)",
                                "glEnableClientState(0x8078)",
                                "glTexCoordPointer(1, 0x1406, 0)",
                                "glDisableClientState(0x8075)",
                                "glDisableClientState(0x8077)",
                                "glDisableClientState(0x8079)",
                                "glDrawArrays(0x0, 5, 3)",
                                "glPopClientAttrib()",
                            }));
  // Between the set-up and the draw, the kept-array check asks GL about the
  // arrays of every client unit (the copies are what GL must find there).
  Texts all = gl_spy_texts();
  auto last_setup = std::find(all.begin(), all.end(), "glDisableClientState(0x8079)");
  auto draw_call = std::find(all.begin(), all.end(), "glDrawArrays(0x0, 5, 3)");
  ASSERT_LT(last_setup, draw_call);
  for (const char* unit : {"glClientActiveTexture(0x84c0)", "glClientActiveTexture(0x84c1)"})
    EXPECT_NE(std::find(last_setup, draw_call, unit), draw_call) << unit;
  EXPECT_NE(std::find(last_setup, draw_call, "glGetIntegerv(0x8078)"), draw_call);
  // Both draws convert from element 0: eight elements for first 5, count 3.
  EXPECT_EQ(gl_spy_find("glVertexPointer")->floats, vertices);
  EXPECT_EQ(gl_spy_find("glColorPointer")->bytes, colours);
  EXPECT_EQ(gl_spy_find("glTexCoordPointer")->floats, (Floats{0, 10, 20, 30, 40, 50, 60, 70}));
}

TEST_F(ClientArrayDrawTest, WithoutAClientUnitSelectorBothTextureArraysLandOnTheCurrentUnit) {
  DrawWords d;
  d.count = 1;
  d.mode = GL_POINTS;
  d.arrays[0] = place_float_array({0, 0}, 2);
  d.arrays[2] = place_float_array({0.5f}, 1);
  GlSpyScope spy;
  // With a null selector, both texture array set-ups act on whatever unit is current.
  extension_entry_points.gl.client_active_texture = nullptr;
  draw(d);
  Texts texts = gl_spy_state_texts();
  // Twelve calls: the push, two calls for the vertices, one disable for the colours, the enable,
  // pointer and disable of the two texture arrays, three more disables, the draw and the pop.
  ASSERT_EQ(texts.size(), 12u);
  // Unit 1's set-up comes last, so its disabled state is what the draw uses.
  EXPECT_EQ(Texts(texts.begin() + 4, texts.begin() + 7),
            (Texts{"glEnableClientState(0x8078)", "glTexCoordPointer(1, 0x1406, 0)", "glDisableClientState(0x8078)"}));
}

TEST_F(ClientArrayDrawTest, IndicesOfEveryTypeAreReadBigEndian) {
  struct Case {
    uint32_t type;
    std::vector<uint8_t> memory;
    std::vector<uint32_t> indices;
  };
  // GL_BYTE indices are read unsigned, so 0xFF gives 255. The expected draw text names the same
  // index type for every case, so indices of every width reach GL widened to a single type.
  const Case cases[] = {
      {GL_UNSIGNED_SHORT, {0, 2, 0, 0, 0, 1}, {2, 0, 1}},
      {GL_BYTE, {0xFF, 0, 1}, {255, 0, 1}},
      {GL_SHORT, {0x01, 0x02, 0, 0}, {258, 0}},
      {GL_INT, {0, 0x0F, 0, 1, 0, 0, 0, 3}, {0x0F0001, 3}},
      // Eight-byte elements count by their first four bytes.
      {GL_DOUBLE, {0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0xEE, 0, 0, 0}, {2, 1}},
      // Any other type: four bytes an index.
      {0x1234, {0, 0, 1, 0, 0, 0, 0, 7}, {256, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    th::guest().reset();
    DrawWords d;
    d.mode = GL_POINTS;
    d.count = uint32_t(c.indices.size());
    d.index_type = c.type;
    d.index_address = th::guest().place_bytes(c.memory.data(), c.memory.size());
    // The vertex array must reach the largest index, so n is that index plus one.
    uint32_t n = *std::max_element(c.indices.begin(), c.indices.end()) + 1;
    Floats vertices;
    for (uint32_t i = 0; i < n; ++i) vertices.insert(vertices.end(), {float(i), 2.0f});
    d.arrays[0] = place_float_array(vertices, 2);
    GlSpyScope spy(false);
    draw(d);
    const GlCall* call = gl_spy_find("glDrawElements");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->text, "glDrawElements(0x0, " + std::to_string(c.indices.size()) + ", 0x1405)");
    EXPECT_EQ(call->indices, c.indices);
    // Converted up to the largest index.
    EXPECT_EQ(gl_spy_find("glVertexPointer")->floats, vertices);
  }
}

TEST_F(ClientArrayDrawTest, BadDataDrawsNothingWithoutAnyGlCall) {
  const uint32_t end = th::guest().main_end();
  struct Case {
    const char* what;
    void (*change)(DrawWords&, uint32_t end);
  };
  // The limits, worked through. With count 3, first kLimit - 2 needs kLimit + 1 elements, and
  // first 0xFFFFFFFF wraps to 2. Three vertices of 8 bytes need 24 bytes, which run one byte past
  // the end from end - 23. Index kLimit would need kLimit + 1 elements.
  const Case cases[] = {
      {"count 0", [](DrawWords& d, uint32_t) { d.count = 0; }},
      {"vertex array not enabled", [](DrawWords& d, uint32_t) { d.arrays[0].enabled = 0; }},
      {"vertex array at address 0", [](DrawWords& d, uint32_t) { d.arrays[0].address = 0; }},
      {"vertex size 0", [](DrawWords& d, uint32_t) { d.arrays[0].size = 0; }},
      {"vertex size 5", [](DrawWords& d, uint32_t) { d.arrays[0].size = 5; }},
      {"vertex array unbacked", [](DrawWords& d, uint32_t) { d.arrays[0].address = 0x20000000; }},
      {"vertex array runs past backed memory",
       [](DrawWords& d, uint32_t end) { d.arrays[0].address = end - 8 * 3 + 1; }},
      {"vertex array across two host blocks",
       [](DrawWords& d, uint32_t) { d.arrays[0].address = th::kSplitBase + th::kSplitSize - 8; }},
      {"first + count one past the limit", [](DrawWords& d, uint32_t) { d.first = kLimit - 2; }},
      {"first + count wrapping 32 bits", [](DrawWords& d, uint32_t) { d.first = 0xFFFFFFFF; }},
      {"count one past the limit, indexed",
       [](DrawWords& d, uint32_t) {
         d.index_type = GL_UNSIGNED_BYTE;
         // One unsigned byte an index, so kLimit + 1 bytes hold kLimit + 1 indices.
         d.index_address = th::guest().alloc(kLimit + 1);
         d.count = kLimit + 1;
       }},
      {"an index at the limit",
       [](DrawWords& d, uint32_t) {
         d.index_type = GL_UNSIGNED_INT;
         d.index_address = place_indices({0, kLimit, 1}, 4);
       }},
      {"index 0xFFFFFFFF",
       [](DrawWords& d, uint32_t) {
         d.index_type = GL_UNSIGNED_INT;
         d.index_address = place_indices({0xFFFFFFFF, 0, 1}, 4);
       }},
      {"index array unbacked",
       [](DrawWords& d, uint32_t) {
         d.index_type = GL_UNSIGNED_SHORT;
         d.index_address = 0x20000000;
       }},
      {"index array runs past backed memory",
       [](DrawWords& d, uint32_t end) {
         d.index_type = GL_UNSIGNED_SHORT;
         d.index_address = end - 5;
       }},
  };
  for (const Case& c : cases) {
    th::guest().reset();
    DrawWords d;
    d.count = 3;
    d.arrays[0] = place_float_array({-1, -1, 1, -1, 1, 1}, 2);
    c.change(d, end);
    GlSpyScope spy;
    draw(d);
    // Each bad case is refused before the first GL call, even before the client state is pushed.
    EXPECT_EQ(gl_spy_texts(), Texts{}) << c.what;
  }
}

TEST_F(ClientArrayDrawTest, DrawsAtTheLimits) {
  struct Case {
    const char* what;
    void (*change)(DrawWords&);
    const char* draw_call;
    uint32_t converted;  // elements
  };
  // Converted counts: first kLimit - 3 plus count 3 converts kLimit elements from element 0.
  // kLimit indices that are all 0 in fresh memory convert one element. Index kLimit - 1 converts
  // kLimit elements.
  const Case cases[] = {
      {"first + count at the limit", [](DrawWords& d) { d.first = kLimit - 3; }, "glDrawArrays(0x0, 1048573, 3)",
       kLimit},
      {"count at the limit, indexed",
       [](DrawWords& d) {
         d.index_type = GL_UNSIGNED_BYTE;
         d.index_address = th::guest().alloc(kLimit);
         d.count = kLimit;
       },
       "glDrawElements(0x0, 1048576, 0x1405)", 1},
      {"the largest index",
       [](DrawWords& d) {
         d.index_type = GL_UNSIGNED_INT;
         d.index_address = place_indices({0, kLimit - 1, 1}, 4);
       },
       "glDrawElements(0x0, 3, 0x1405)", kLimit},
  };
  for (const Case& c : cases) {
    th::guest().reset();
    DrawWords d;
    d.mode = GL_POINTS;
    d.count = 3;
    d.arrays[0] = place_float_array({0.5f, 0.25f}, 2);
    d.arrays[0].stride = 0;  // one element serves them all
    c.change(d);
    GlSpyScope spy(false);
    draw(d);
    const GlCall* call = gl_spy_find("glDraw");
    ASSERT_NE(call, nullptr) << c.what;
    EXPECT_EQ(call->text, c.draw_call) << c.what;
    const Floats& v = gl_spy_find("glVertexPointer")->floats;
    ASSERT_EQ(v.size(), size_t(c.converted) * 2) << c.what;
    // Stride 0 repeats element 0, so the last converted element still holds its values.
    EXPECT_EQ(v[v.size() - 2], 0.5f);
    EXPECT_EQ(v[v.size() - 1], 0.25f);
  }
}

TEST_F(ClientArrayDrawTest, AnUnusableColourArrayIsLeftOut) {
  struct Case {
    const char* what;
    ArrayWords colours;
  };
  // Each colour array here is unusable: a size outside 1 to 4, unbacked memory, or an extent
  // across two host blocks. The draw still goes ahead with the colour array disabled.
  const Case cases[] = {
      {"size 5", ArrayWords{1, 5, GL_UNSIGNED_BYTE, 5, th::kMainBase}},
      {"size 0", ArrayWords{1, 0, GL_FLOAT, 4, th::kMainBase}},
      {"unbacked", ArrayWords{1, 4, GL_UNSIGNED_BYTE, 4, 0x20000000}},
      {"across two host blocks", ArrayWords{1, 4, GL_FLOAT, 16, th::kSplitBase + th::kSplitSize - 32}},
  };
  for (const Case& c : cases) {
    th::guest().reset();
    glClear(GL_COLOR_BUFFER_BIT);
    // Blue as the current colour makes a left-out colour array show as a blue pixel.
    glColor4f(0, 0, 1, 1);
    DrawWords d;
    d.count = 6;
    d.arrays[0] = place_float_array(quad(-1, 1), 2);
    d.arrays[1] = c.colours;
    {
      GlSpyScope spy;
      draw(d);
      EXPECT_EQ(gl_spy_find("glColorPointer"), nullptr) << c.what;
      EXPECT_NE(gl_spy_find("glDisableClientState(0x8076)"), nullptr) << c.what;
    }
    // Drawn in the current colour.
    EXPECT_EQ(pixel(0.5, 0.5), 0x0000FFFFu) << c.what;
  }
  // Restores white for the tests after this one.
  glColor4f(1, 1, 1, 1);
}

TEST_F(ClientArrayDrawTest, EachArrayIsResolvedOnceForTheDraw) {
  Floats vertices(2 * 1000);
  DrawWords d;
  d.mode = GL_POINTS;
  d.count = 20;
  d.index_type = GL_UNSIGNED_SHORT;
  std::vector<uint32_t> indices(20);
  // Indices 999 down to 980 make the draw convert all 1000 elements of both arrays. The bound
  // still allows each array only one block resolution, rather than one for each index or element.
  for (uint32_t i = 0; i < 20; ++i) indices[i] = 999 - i;
  d.index_address = place_indices(indices, 2);
  d.arrays[0] = place_float_array(vertices, 2);
  d.arrays[1] = place_float_array(Floats(4 * 1000), 4);
  uint64_t before = th::resolve_calls;
  draw(d);
  // Each of the index, vertex and colour arrays as one block at most.
  EXPECT_LE(th::resolve_calls - before, th::block_resolve_calls(indices.size() * 2) +
                                            th::block_resolve_calls(vertices.size() * 4) +
                                            th::block_resolve_calls(4 * 1000 * 4));
}

}  // namespace

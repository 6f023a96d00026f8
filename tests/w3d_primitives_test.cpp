// The W3D primitive commands against the real renderer: what each vertex
// record and array element becomes, and when commands are refused.
#include <cstring>
#include <string>
#include <vector>

#include "w3d_processor_fixture.h"

namespace {

using w3dt::Record;
using W3dPrimitives = W3dProcessorTest;

// The index_type that reads no index array: element k is vertex first + k, as the case (5, 6, 7)
// for first 5 and count 3 shows below.
constexpr uint32_t kNoIndex = 0xFFFFFFFF;

// The six header words a begin takes, in wire order; kW3dPrimitive takes the same six before its
// record count. Width and height go as the bit patterns of signed words.
std::vector<uint32_t> begin_header(uint32_t mode, uint32_t flags, uint32_t enabled = 0,
                                   uint32_t texture = 0, int32_t width = 0, int32_t height = 0) {
  return {mode, flags, enabled, texture, uint32_t(width), uint32_t(height)};
}

// The record count, then sixteen words per record, so one record makes 17 argument words and 256
// make 4097.
std::vector<uint32_t> records_command(const std::vector<Record>& records) {
  std::vector<uint32_t> args = {uint32_t(records.size())};
  for (const Record& r : records) w3dt::append_record(args, r);
  return args;
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so values like 10 / 255.0f compare equal
// however the code under test rounds them; the fourth component is checked too, which is why
// positions are expected with w = 1.
void expect_vec4(const float* got, float a, float b, float c, float d, const char* what) {
  EXPECT_FLOAT_EQ(got[0], a) << what;
  EXPECT_FLOAT_EQ(got[1], b) << what;
  EXPECT_FLOAT_EQ(got[2], c) << what;
  EXPECT_FLOAT_EQ(got[3], d) << what;
}

// The 21 operand words of 0x8016, named.
struct DrawArrays {
  // Fields in the order args() sends them. The defaults give a draw with no index array, a 12-byte
  // vertex stride that matches place_f32_vertices, and u, v, w packed one after another at offsets
  // 0, 4 and 8 of a 12-byte texcoord element.
  uint32_t primitive = 0, flags = 0, enabled = 0, texture = 0;
  int32_t width = 0, height = 0;
  uint32_t vertices = 0, vertex_stride = 12, vertex_format = 0;
  uint32_t colors = 0, color_stride = 0, color_format = 0;
  uint32_t texcoords = 0, texcoord_stride = 12, v_offset = 4, w_offset = 8, texcoord_flags = 0;
  uint32_t index_type = kNoIndex, indices = 0, first = 0, count = 0;

  // Twenty-one words, width and height passed as the bit patterns of signed words; tests change
  // single fields and send the rest as defaulted.
  std::vector<uint32_t> args() const {
    return {primitive,      flags,     enabled,      texture,      uint32_t(width),
            uint32_t(height), vertices, vertex_stride, vertex_format, colors,
            color_stride,   color_format, texcoords, texcoord_stride, v_offset,
            w_offset,       texcoord_flags, index_type, indices,   first,
            count};
  }
};

// A vertex array of f32 x, y, z in 12-byte elements: element j at (j, 10 j, 0.5).
uint32_t place_f32_vertices(uint32_t count) {
  // alloc zero-fills, so any word that is not written here reads 0.
  uint32_t a = th::guest().alloc(12 * count);
  for (uint32_t j = 0; j < count; ++j) {
    th::guest().put_f32(a + 12 * j, float(j));
    th::guest().put_f32(a + 12 * j + 4, float(10 * j));
    th::guest().put_f32(a + 12 * j + 8, 0.5f);
  }
  return a;
}

}  // namespace

// Each record of 0x8002 is converted under the header of the latest begin.
TEST_F(W3dPrimitives, RecordsFollowTheirBeginHeader) {
  // One begin header and one record, with the position and texture coordinate the renderer's
  // vertex must end up with.
  struct Case {
    const char* what;
    std::vector<uint32_t> header;
    Record record;
    float position[3];
    float texcoord[4];
  };
  Record at_10_20;
  at_10_20.x = 10;
  at_10_20.y = 20;
  at_10_20.z = 0.25;
  Record textured = at_10_20;
  textured.u = 32;
  textured.v = 16;
  textured.w = 2;
  // Worked example for the perspective case: u 32 over width 64 is 0.5 and v 16 over height 32 is
  // 0.5, both times w 2, which gives (1, 1, 0, 2). The affine case drops w and gives (0.5, 0.5, 0,
  // 1). Without the enabled word the coordinates stay at (0, 0, 0, 1).
  const Case cases[] = {
      {"lines add half a pixel", begin_header(GL_LINES, 0), at_10_20, {10.5f, 20.5f, 0}, {0, 0, 0, 1}},
      {"line loop", begin_header(GL_LINE_LOOP, 0), at_10_20, {10.5f, 20.5f, 0}, {0, 0, 0, 1}},
      {"line strip", begin_header(GL_LINE_STRIP, 0), at_10_20, {10.5f, 20.5f, 0}, {0, 0, 0, 1}},
      {"triangles do not", begin_header(GL_TRIANGLES, 0), at_10_20, {10, 20, 0}, {0, 0, 0, 1}},
      {"points do not", begin_header(GL_POINTS, 0), at_10_20, {10, 20, 0}, {0, 0, 0, 1}},
      {"depth flag passes z", begin_header(GL_TRIANGLES, kW3dVertexDepth), at_10_20,
       {10, 20, 0.25f}, {0, 0, 0, 1}},
      {"fog flag passes z", begin_header(GL_TRIANGLES, kW3dVertexFog), at_10_20,
       {10, 20, 0.25f}, {0, 0, 0, 1}},
      {"perspective coordinates", begin_header(GL_TRIANGLES, 0x300, 1, 0, 64, 32), textured,
       {10, 20, 0}, {1, 1, 0, 2}},
      {"affine coordinates", begin_header(GL_TRIANGLES, kW3dVertexTexture, 1, 0, 64, 32), textured,
       {10, 20, 0}, {0.5f, 0.5f, 0, 1}},
      {"texture flag without enable", begin_header(GL_TRIANGLES, 0x300, 0, 0, 64, 32), textured,
       {10, 20, 0}, {0, 0, 0, 1}},
  };
  // fresh() for every case, so the header or vertices of the case before do not carry over.
  for (const Case& c : cases) {
    fresh();
    ASSERT_TRUE(run(kW3dBegin, c.header));
    ASSERT_TRUE(run(kW3dVertices, records_command({c.record})));
    ASSERT_EQ(r().primitive_vertices.size(), 1u) << c.what;
    const Vertex& v = r().primitive_vertices[0];
    expect_vec4(v.position, c.position[0], c.position[1], c.position[2], 1, c.what);
    expect_vec4(v.texcoord, c.texcoord[0], c.texcoord[1], c.texcoord[2], c.texcoord[3], c.what);
  }
}

// Only the texture flag together with a nonzero enabled word binds. Enabled 0 does not bind, the
// perspective flag alone does not bind, and enabled 5 binds as well as 1 would.
TEST_F(W3dPrimitives, BeginBindsOnlyWhenTexturingIsAskedFor) {
  uint32_t name = create_texture(6, 1, 1, 0);
  // Binding 0 first means a later nonzero bound_texture can only come from the begin.
  ASSERT_TRUE(run(kW3dTextureFilter, {0, GL_NEAREST, GL_NEAREST}));  // binds 0
  EXPECT_EQ(r().bound_texture, 0u);
  ASSERT_TRUE(run(kW3dBegin, begin_header(GL_TRIANGLES, kW3dVertexTexture, 0, name, 1, 1)));
  EXPECT_EQ(r().bound_texture, 0u);
  ASSERT_TRUE(run(kW3dBegin, begin_header(GL_TRIANGLES, kW3dVertexPerspective, 1, name, 1, 1)));
  EXPECT_EQ(r().bound_texture, 0u);
  ASSERT_TRUE(run(kW3dBegin, begin_header(GL_TRIANGLES, kW3dVertexTexture, 5, name, 1, 1)));
  EXPECT_EQ(r().bound_texture, name);
  EXPECT_TRUE(r().in_primitive);
}

// The first primitive's vertex is gone after the second begin, so the single vertex left is the
// plain one, and it carries the red, half-transparent colour the first record set.
TEST_F(W3dPrimitives, ColourFlagSetsTheColourThatLaterVerticesKeep) {
  Record red;
  red.r = 1;
  red.a = 0.5f;
  Record plain;
  plain.x = 3;
  ASSERT_TRUE(run(kW3dBegin, begin_header(GL_POINTS, kW3dVertexColor)));
  ASSERT_TRUE(run(kW3dVertices, records_command({red})));
  ASSERT_TRUE(run(kW3dBegin, begin_header(GL_POINTS, 0)));
  ASSERT_TRUE(run(kW3dVertices, records_command({plain})));
  ASSERT_EQ(r().primitive_vertices.size(), 1u);
  expect_vec4(r().primitive_vertices[0].color, 1, 0, 0, 0.5f, "kept colour");
}

// The renderer drops vertices outside a primitive; their colours still count.
TEST_F(W3dPrimitives, VerticesAfterEndOnlySetTheColour) {
  Record green;
  green.g = 1;
  green.a = 1;
  ASSERT_TRUE(run(kW3dBegin, begin_header(GL_TRIANGLES, kW3dVertexColor)));
  ASSERT_TRUE(run(kW3dEnd, {}));
  ASSERT_TRUE(run(kW3dVertices, records_command({green})));
  EXPECT_TRUE(r().primitive_vertices.empty());
  EXPECT_TRUE(r().batch.empty());
  expect_vec4(r().current_color, 0, 1, 0, 1, "current colour");
}

// Header, count 3, three records with x = 0, 10 and 20. The triangles end batched, so all three
// wait in the batch and the third sits at x 20.
TEST_F(W3dPrimitives, PrimitiveCommandBeginsFeedsAndEnds) {
  std::vector<uint32_t> args = begin_header(GL_TRIANGLES, kW3dVertexColor);
  args.push_back(3);
  for (int k = 0; k < 3; ++k) {
    Record rec;
    rec.x = float(10 * k);
    rec.b = 1;
    rec.a = 1;
    w3dt::append_record(args, rec);
  }
  ASSERT_TRUE(run(kW3dPrimitive, args));
  EXPECT_FALSE(r().in_primitive);
  ASSERT_EQ(r().batch.size(), 3u);
  EXPECT_EQ(r().batch[2].position[0], 20.0f);
  EXPECT_EQ(r().batch[2].color[2], 1.0f);

  // Eight words and no records: an empty primitive, begun and ended.
  ASSERT_TRUE(run(kW3dPrimitive, {GL_LINE_LOOP, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(r().in_primitive);
  EXPECT_TRUE(r().primitive_vertices.empty());
  EXPECT_EQ(r().primitive_mode, uint32_t(GL_LINE_LOOP));
  EXPECT_TRUE(r().batch.empty());  // a non-batched end drew the batch
}

// A refused command executes nothing: not even its first record.
TEST_F(W3dPrimitives, RefusedCommandsLeaveEverythingAsItWas) {
  // A begin with the colour flag is open, so any record that ran would change the current colour.
  // It staying (1, 1, 1, 1) proves none of these commands ran even partly.
  ASSERT_TRUE(run(kW3dBegin, begin_header(GL_POINTS, kW3dVertexColor)));
  Record rec;
  rec.r = 1;
  // 257 records, one past the most allowed, each with red 0.5 in word 8 of its record.
  std::vector<uint32_t> full(257 * 16 + 1, 0);
  full[0] = 257;
  for (uint32_t k = 0; k < 257; ++k) full[1 + 16 * k + 8] = th::fbits(0.5f);
  EXPECT_FALSE(run(kW3dVertices, full));
  std::vector<uint32_t> one = records_command({rec});
  // With 17 words claimed, header included, the record is one word short of its sixteen.
  EXPECT_FALSE(run(kW3dVertices, one, nullptr, 17));
  // A trailing word after the last record is refused just like a missing one.
  one.push_back(0);
  EXPECT_FALSE(run(kW3dVertices, one));
  // The current colour takes exactly four words.
  EXPECT_FALSE(run(kW3dCurrentColor, {th::fbits(0.25f), 0, 0, 0, 0}));  // one word too many
  EXPECT_FALSE(run(kW3dCurrentColor, {th::fbits(0.25f), 0, 0}));        // one too few
  // An opcode the processor does not handle, and a block end here, are refused too.
  EXPECT_FALSE(run(0x8022, {}));
  EXPECT_FALSE(run(kW3dBlockEnd, {}));
  EXPECT_TRUE(r().primitive_vertices.empty());
  expect_vec4(r().current_color, 1, 1, 1, 1, "untouched colour");

  // 256 records are the most one command carries.
  std::vector<uint32_t> most(256 * 16 + 1, 0);
  most[0] = 256;
  EXPECT_TRUE(run(kW3dVertices, most));
  EXPECT_EQ(r().primitive_vertices.size(), 256u);
  EXPECT_TRUE(run(kW3dChromaKey, {0, 0, 0, 0}));
}

// The three vertex formats place element 0 at (1, 2, 0.25): f32 x, y, z; f32 x, y with an f64 z;
// or f64 throughout.
TEST_F(W3dPrimitives, DrawArraysPrimitivesAndVertexFormats) {
  th::Guest& g = th::guest();
  // Element 0 in each format at (1, 2, 0.25).
  uint32_t f32s = w3dt::place_f32s({1, 2, 0.25f});
  uint32_t mixed = g.alloc(16);
  g.put_f32(mixed, 1);
  g.put_f32(mixed + 4, 2);
  g.put_f64(mixed + 8, 0.25);
  uint32_t f64s = w3dt::place_f64s({1, 2, 0.25});
  const uint32_t arrays[3] = {f32s, mixed, f64s};

  // Primitive numbers 0 to 6 map onto these GL modes in this order. Numbers 4 to 6, the line
  // modes, get the half-pixel offset.
  const uint32_t modes[7] = {GL_TRIANGLES, GL_TRIANGLE_FAN, GL_TRIANGLE_STRIP, GL_POINTS,
                             GL_LINES,     GL_LINE_LOOP,    GL_LINE_STRIP};
  for (uint32_t primitive = 0; primitive <= 6; ++primitive) {
    for (uint32_t format = 0; format <= 2; ++format) {
      fresh();
      DrawArrays d;
      d.primitive = primitive;
      d.vertices = arrays[format];
      d.vertex_format = format;
      d.count = 1;
      ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
      std::string what = "primitive " + std::to_string(primitive) + " format " + std::to_string(format);
      EXPECT_EQ(r().primitive_mode, modes[primitive]) << what;
      ASSERT_EQ(r().primitive_vertices.size(), 1u) << what;
      float offset = primitive >= 4 ? 0.5f : 0.0f;
      expect_vec4(r().primitive_vertices[0].position, 1 + offset, 2 + offset, 0.25f, 1, what.c_str());
    }
  }

  // A vertex whose memory is missing is emitted at (0, 0, 0) plus the offset.
  fresh();
  DrawArrays missing;
  missing.primitive = 4;
  // An address in the page below the main region, which does not resolve; an f64 vertex there
  // reads as zeros.
  missing.vertices = 0x00001000;
  missing.vertex_format = 2;
  missing.count = 1;
  ASSERT_TRUE(run(kW3dDrawArrays, missing.args()));
  ASSERT_EQ(r().primitive_vertices.size(), 1u);
  expect_vec4(r().primitive_vertices[0].position, 0.5f, 0.5f, 0, 1, "missing vertex");

  // Another vertex format, or no vertex array: an empty primitive.
  for (uint32_t vertices : {f32s, 0u}) {
    fresh();
    DrawArrays d;
    d.vertices = vertices;
    d.vertex_format = vertices ? 3 : 0;
    d.count = 2;
    ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
    EXPECT_TRUE(r().primitive_vertices.empty());
    EXPECT_FALSE(r().in_primitive);
  }

  // A primitive number past the table does nothing at all.
  fresh();
  // A marker value: primitive 7 returns before the flags 0x400 could replace it.
  vertex_state.flags = 0x1234;
  DrawArrays d;
  d.primitive = 7;
  d.flags = 0x400;
  d.vertices = f32s;
  d.count = 1;
  ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
  EXPECT_EQ(vertex_state.flags, 0x1234u);
  EXPECT_TRUE(r().primitive_vertices.empty());
}

TEST_F(W3dPrimitives, DrawArraysIndexTypes) {
  th::Guest& g = th::guest();
  uint32_t vertices = place_f32_vertices(10);
  // Index arrays of bytes (type 0), u16 (type 1) and u32 (type 2). Vertex j has x = j, so each x
  // names the vertex that was drawn.
  uint32_t bytes = g.place_bytes("\x09\x02\x07", 3);
  uint32_t shorts = w3dt::place_u16s({3, 8});
  uint32_t words = g.place_words({4, 1});
  struct Case {
    uint32_t type, indices, first, count;
    std::vector<float> xs;
  };
  // With an index array, element k uses entry k of that array and first plays no part: with first
  // 5 the bytes still give 9, 2 and 7.
  const Case cases[] = {
      {kNoIndex, 0, 5, 3, {5, 6, 7}},
      {0, bytes, 5, 3, {9, 2, 7}},
      {1, shorts, 5, 2, {3, 8}},
      {2, words, 5, 2, {4, 1}},
      {0, 0x00001000, 5, 2, {0, 0}},  // indices that do not resolve read 0
      {kNoIndex, 0, 0xFFFFFFFF, 2, {0, 0}},  // vertex 0xFFFFFFFF reads 0, then 0
  };
  for (const Case& c : cases) {
    fresh();
    DrawArrays d;
    d.vertices = vertices;
    d.index_type = c.type;
    d.indices = c.indices;
    d.first = c.first;
    d.count = c.count;
    ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
    std::vector<float> xs;
    for (const Vertex& v : r().primitive_vertices) xs.push_back(v.position[0]);
    EXPECT_EQ(xs, c.xs) << "index type " << c.type;
  }

  // An index type outside the four: the state and binding change, nothing
  // is begun.
  fresh();
  // Index type 3 still stores the state, sets the line offset for primitive 4 and binds the
  // texture, because enabled is nonzero, but begins no primitive.
  uint32_t name = create_texture(6, 1, 1, 0);
  run(kW3dTextureFilter, {0, GL_NEAREST, GL_NEAREST});
  DrawArrays d;
  d.flags = 0x500;
  d.enabled = 1;
  d.texture = name;
  d.width = 8;
  d.primitive = 4;
  d.vertices = vertices;
  d.count = 3;
  d.index_type = 3;
  ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
  EXPECT_EQ(r().bound_texture, name);
  EXPECT_EQ(vertex_state.flags, 0x500u);
  EXPECT_EQ(vertex_state.texture_width, 8.0f);
  EXPECT_EQ(vertex_state.line_offset, 0.5f);
  EXPECT_FALSE(r().in_primitive);
  EXPECT_NE(r().primitive_mode, uint32_t(GL_LINES));
}

TEST_F(W3dPrimitives, DrawArraysColourFormatsAndOrders) {
  th::Guest& g = th::guest();
  uint32_t bytes = g.alloc(4);
  // The same four bytes serve every byte order; a byte b becomes b / 255.
  g.put_bytes(bytes, "\x0A\x14\x1E\x28", 4);  // 10, 20, 30, 40
  uint32_t floats = w3dt::place_f32s({0.125f, 0.25f, 0.375f, 0.5f});
  const float b[4] = {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 40 / 255.0f};
  const float f[4] = {0.125f, 0.25f, 0.375f, 0.5f};
  struct Case {
    uint32_t format;
    uint32_t address;
    float want[4];
  };
  // Bit 0x80000000 selects bytes and 0x40000000 selects floats. The low bits choose the order: 1
  // RGB, 2 BGR, 4 RGBA, 8 ARGB, 0x10 BGRA. Three-component orders set alpha to 1, and a format
  // with no known order or no component type leaves the default white.
  const Case cases[] = {
      {0x80000001, bytes, {b[0], b[1], b[2], 1}},
      {0x80000002, bytes, {b[2], b[1], b[0], 1}},
      {0x80000006, bytes, {b[2], b[1], b[0], 1}},  // bit 0x02 comes before 0x04
      {0x80000004, bytes, {b[0], b[1], b[2], b[3]}},
      {0x80000008, bytes, {b[1], b[2], b[3], b[0]}},
      {0x80000010, bytes, {b[2], b[1], b[0], b[3]}},
      {0x40000004, floats, {f[0], f[1], f[2], f[3]}},
      {0x40000008, floats, {f[1], f[2], f[3], f[0]}},
      {0x40000002, floats, {f[2], f[1], f[0], 1}},
      {0xC0000004, floats, {f[0], f[1], f[2], f[3]}},  // floats win over bytes
      {0x80000020, bytes, {1, 1, 1, 1}},               // no order: no colour
      {0x00000004, bytes, {1, 1, 1, 1}},               // no component type
      {0x40000004, 0x00001000, {0, 0, 0, 0}},          // missing memory reads 0
  };
  for (const Case& c : cases) {
    fresh();
    DrawArrays d;
    // 0x400 is the flag that makes the colour array be read, as the last case below shows by
    // leaving it out.
    d.flags = 0x400;
    d.colors = c.address;
    d.color_format = c.format;
    d.vertices = place_f32_vertices(1);
    d.count = 1;
    ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
    ASSERT_EQ(r().primitive_vertices.size(), 1u);
    char what[32];
    std::snprintf(what, sizeof what, "format %08X", unsigned(c.format));
    expect_vec4(r().primitive_vertices[0].color, c.want[0], c.want[1], c.want[2], c.want[3], what);
  }

  // Without the colour flag the array is not read.
  fresh();
  DrawArrays d;
  d.colors = bytes;
  d.color_format = 0x80000004;
  d.vertices = place_f32_vertices(1);
  d.count = 1;
  ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
  expect_vec4(r().primitive_vertices[0].color, 1, 1, 1, 1, "no colour flag");
}

TEST_F(W3dPrimitives, DrawArraysTextureCoordinatesAlwaysCarryW) {
  // u at 0, w at 4, v at 8: the offsets come from the command.
  uint32_t coords = w3dt::place_f32s({32, 2, 16});
  struct Case {
    uint32_t flags, enabled, tc_flags;
    float want[4];
  };
  // Texture coordinates that are not yet normalised are divided by 64 and 32 and multiplied by w:
  // 32 / 64 × 2 = 1. With texcoord flag 1 they are only multiplied by w: 32 × 2 = 64.
  const Case cases[] = {
      {0x100, 1, 0, {1, 1, 0, 2}},     // divided by 64 x 32
      {0x100, 0, 0, {1, 1, 0, 2}},     // not enabled: still set
      {0x300, 1, 1, {64, 32, 0, 2}},   // already normalised
      {0x000, 1, 0, {0, 0, 0, 1}},     // no texture flag: not read
  };
  for (const Case& c : cases) {
    fresh();
    DrawArrays d;
    d.flags = c.flags;
    d.enabled = c.enabled;
    d.width = 64;
    d.height = 32;
    d.texcoords = coords;
    d.v_offset = 8;
    d.w_offset = 4;
    d.texcoord_flags = c.tc_flags;
    d.vertices = place_f32_vertices(1);
    d.count = 1;
    ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
    ASSERT_EQ(r().primitive_vertices.size(), 1u);
    expect_vec4(r().primitive_vertices[0].texcoord, c.want[0], c.want[1], c.want[2], c.want[3],
                "texcoord");
  }
}

// With no positions to emit, only the last element's colour stays current,
// however many elements there are; a draw of too many vertices emits none.
TEST_F(W3dPrimitives, DrawArraysCounts) {
  // No vertex array, a colour stride of 4 and first 2, so element k reads its colour at colors + 4
  // × (2 + k).
  th::Guest& g = th::guest();
  uint32_t colors = g.alloc(16);
  g.put_bytes(colors, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12);
  DrawArrays d;
  d.flags = 0x400;
  d.colors = colors;
  d.color_stride = 4;
  d.color_format = 0x80000004;
  d.first = 2;
  // The last element's colour sits at colors + 0, giving bytes 1, 2, 3, 4; the element for first 2
  // would have given 9 to 12.
  d.count = 0xFFFFFFFF;  // the last element is vertex 2 + 0xFFFFFFFE = 0
  ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
  expect_vec4(r().current_color, 1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f, "last element");
  EXPECT_FALSE(r().in_primitive);

  // Zero elements: an empty primitive.
  fresh();
  // fresh() resets the colour, so white here shows that no element was read.
  d.count = 0;
  d.vertices = place_f32_vertices(1);
  ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
  EXPECT_TRUE(r().primitive_vertices.empty());
  expect_vec4(r().current_color, 1, 1, 1, 1, "no element");

  fresh();
  // A stride of 0 keeps every element on the same vertex, so only the count, one past the maximum,
  // makes this draw differ from a valid one; nothing is begun or batched.
  d.count = kW3dMaxDrawArraysVertices + 1;
  d.vertex_stride = 0;
  ASSERT_TRUE(run(kW3dDrawArrays, d.args()));
  EXPECT_TRUE(r().primitive_vertices.empty());
  EXPECT_EQ(r().primitive_mode, 0u);
  EXPECT_TRUE(r().batch.empty());
}

TEST_F(W3dPrimitives, InitShadingTurnsOnTexturingAndSmoothShading) {
  // Preset to false so that the command is seen turning smooth shading on.
  r().smooth_shading = false;
  ASSERT_TRUE(run(kW3dInitShading, {}));
  EXPECT_TRUE(r().texturing);
  EXPECT_TRUE(r().smooth_shading);
}

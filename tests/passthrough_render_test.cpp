// GL 1.1 streams sent as command buffers render on a legacy context of the
// library: immediate mode with matrices, textures from emulated memory,
// display lists, client arrays and queries, checked by pixels and values.
#include <cstring>
#include "common/gl.h"
#include "decoder_dll_fixture.h"

namespace {

// The viewport and projection are both this many pixels and GL units on a side, so one unit covers
// one pixel.
constexpr int kSize = 64;

// Reads a 32-bit value that GL wrote into emulated memory, such as a texture name or a pointer
// cell; memcpy avoids an unaligned load.
uint32_t host_u32(uint32_t address) {
  uint32_t v;
  std::memcpy(&v, th::guest().host(address), 4);
  return v;
}

// Drops the lowest byte of the packed pixel, so 0xFF0000FF becomes 0xFF0000 and alpha takes no
// part in comparisons.
uint32_t rgb(uint32_t rgba) { return rgba >> 8; }

// One pixel per GL unit, origin at the bottom left, nothing enabled.
th::CommandWriter& standard_view(th::CommandWriter& w) {
  w.cmd(op::glViewport, {0, 0, kSize, kSize}).cmd(op::glMatrixMode, {GL_PROJECTION}).cmd(op::glLoadIdentity);
  // glOrtho takes doubles, so its six arguments go as f64 values after an explicit header rather
  // than through cmd's word list.
  w.header(op::glOrtho, 13).f64(0).f64(kSize).f64(0).f64(kSize).f64(-1).f64(1);
  return w.cmd(op::glMatrixMode, {GL_MODELVIEW})
      .cmd(op::glLoadIdentity)
      .cmd(op::glDisable, {GL_TEXTURE_2D})
      .cmd(op::glDisable, {GL_DEPTH_TEST})
      .cmd(op::glClearColor, {0, 0, 0, 0})
      .cmd(op::glClear, {GL_COLOR_BUFFER_BIT});
}

// Command words are 32-bit integers, so float arguments travel as their bit patterns.
th::CommandWriter& vertex(th::CommandWriter& w, float x, float y) {
  return w.cmd(op::glVertex2f, {th::fbits(x), th::fbits(y)});
}

}  // namespace

class PassThroughRender : public CommandStreamSuite {
 protected:
  // The library and one context are made once for the whole suite; each test calls standard_view
  // to reset the state it depends on.
  static void SetUpTestSuite() {
    open_library(kSize, kSize);
    context = create_context(kSize, kSize, 2, nullptr);
  }
  static void TearDownTestSuite() { close_library(); }

  void SetUp() override {
    CommandStreamSuite::SetUp();
    // A context of 0 means creation failed, and every test stops here instead of sending buffers
    // to it.
    ASSERT_NE(context, 0u);
  }

  // Runs the buffer and waits for GL, so that pixels can be read.
  static uint32_t draw(th::CommandWriter& w) {
    // glFinish is appended last, so it also becomes the command whose result the buffer returns.
    w.cmd(op::glFinish);
    return execute(context, w);
  }

  static inline uint32_t context = 0;
};

TEST_F(PassThroughRender, ImmediateModeWithMatrices) {
  th::CommandWriter w;
  // Translated by 16, the 32-unit quad covers pixels 16 through 47 on both axes.
  standard_view(w).cmd(op::glPushMatrix).cmd(op::glTranslatef, {th::fbits(16), th::fbits(16), 0});
  w.cmd(op::glColor3f, {th::fbits(1), 0, 0}).cmd(op::glBegin, {GL_QUADS});
  vertex(w, 0, 0);
  vertex(w, 32, 0);
  vertex(w, 32, 32);
  vertex(w, 0, 32);
  w.cmd(op::glEnd).cmd(op::glPopMatrix);
  // A second square, through the restored matrix: 2x2 at (4, 4) in 4-pixel units.
  w.cmd(op::glPushMatrix).cmd(op::glScalef, {th::fbits(4), th::fbits(4), th::fbits(1)});
  // glColor3d takes doubles, so it is written like glOrtho.
  w.header(op::glColor3d, 7).f64(0).f64(1).f64(0);
  // The rectangle from 1 to 3, scaled by 4, covers pixels 4 through 11, well clear of the red
  // square.
  w.cmd(op::glRectf, {th::fbits(1), th::fbits(1), th::fbits(3), th::fbits(3)}).cmd(op::glPopMatrix);
  // The buffer ends with glFinish, which has no result value, so the run returns 0.
  EXPECT_EQ(draw(w), 0u);

  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  // Each square is probed inside and just past its edges: 47 and 48 for red, 11 and 12 and then 3
  // for green.
  for (Probe p : {Probe{16, 16, 0xFF0000}, Probe{47, 47, 0xFF0000}, Probe{48, 48, 0}, Probe{15, 20, 0},
                  Probe{32, 32, 0xFF0000}, Probe{4, 4, 0x00FF00}, Probe{11, 11, 0x00FF00}, Probe{12, 12, 0},
                  Probe{3, 3, 0}}) {
    EXPECT_EQ(rgb(th::read_pixel_rgba(p.x, p.y)), p.rgb) << p.x << "," << p.y;
  }
}

TEST_F(PassThroughRender, TextureFromEmulatedMemory) {
  // glGenTextures writes the new name into this four-byte cell of guest memory, and host_u32 reads
  // it back.
  uint32_t name_cell = th::guest().alloc(4);
  th::CommandWriter gen;
  gen.cmd(op::glGenTextures, {1, name_cell});
  execute(context, gen);
  uint32_t name = host_u32(name_cell);
  ASSERT_NE(name, 0u);

  // Bottom row red, green; top row blue, white.
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  uint32_t image = th::guest().place_bytes(texels, sizeof texels);
  th::CommandWriter w;
  standard_view(w)
      .cmd(op::glBindTexture, {GL_TEXTURE_2D, name})
      .cmd(op::glTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST})
      .cmd(op::glTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST})
      .cmd(op::glTexImage2D, {GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, image})
      .cmd(op::glEnable, {GL_TEXTURE_2D})
      .cmd(op::glColor3f, {th::fbits(1), th::fbits(1), th::fbits(1)})
      .cmd(op::glBegin, {GL_QUADS});
  // Texture coordinates 0 to 1 span the whole 64-pixel view, so each texel fills a 32 by 32
  // quadrant.
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    w.cmd(op::glTexCoord2f, {th::fbits(c[0]), th::fbits(c[1])});
    vertex(w, c[0] * kSize, c[1] * kSize);
  }
  // glIsTexture comes last, so the buffer's result of 1 shows the name is still a texture after
  // drawing.
  w.cmd(op::glEnd).cmd(op::glDisable, {GL_TEXTURE_2D}).cmd(op::glIsTexture, {name});
  EXPECT_EQ(execute(context, w), 1u);
  // glFinish runs in its own buffer because the result of w must come from glIsTexture.
  th::CommandWriter finish;
  finish.cmd(op::glFinish);
  execute(context, finish);

  EXPECT_EQ(rgb(th::read_pixel_rgba(16, 16)), 0xFF0000u);
  EXPECT_EQ(rgb(th::read_pixel_rgba(48, 16)), 0x00FF00u);
  EXPECT_EQ(rgb(th::read_pixel_rgba(16, 48)), 0x0000FFu);
  EXPECT_EQ(rgb(th::read_pixel_rgba(48, 48)), 0xFFFFFFu);

  th::CommandWriter del;
  // glDeleteTextures reads the name from the same cell that glGenTextures filled.
  del.cmd(op::glBindTexture, {GL_TEXTURE_2D, 0}).cmd(op::glDeleteTextures, {1, name_cell});
  execute(context, del);
}

TEST_F(PassThroughRender, DisplayListNamedByTheBufferResult) {
  th::CommandWriter gen;
  gen.cmd(op::glGenLists, {1});
  // The buffer's result is the value returned by glGenLists, which is the new list's name.
  uint32_t list = execute(context, gen);
  ASSERT_NE(list, 0u);
  // Appending glFlush makes the result 0: the buffer returns the result of its last command.
  th::CommandWriter gen_then_flush = gen;
  gen_then_flush.cmd(op::glFlush);
  EXPECT_EQ(execute(context, gen_then_flush), 0u);

  th::CommandWriter define;
  define.cmd(op::glNewList, {list, GL_COMPILE})
      .cmd(op::glColor3f, {0, 0, th::fbits(1)})
      .cmd(op::glRectf, {th::fbits(8), th::fbits(8), th::fbits(24), th::fbits(24)})
      .cmd(op::glEndList);
  execute(context, define);
  th::CommandWriter w;
  // The second call is shifted 32 units to the right, so the square from 8 to 24 is drawn again
  // from 40 to 56.
  standard_view(w).cmd(op::glCallList, {list}).cmd(op::glTranslatef, {th::fbits(32), 0, 0}).cmd(op::glCallList, {list});
  draw(w);
  EXPECT_EQ(rgb(th::read_pixel_rgba(8, 8)), 0x0000FFu);
  EXPECT_EQ(rgb(th::read_pixel_rgba(50, 20)), 0x0000FFu);
  EXPECT_EQ(rgb(th::read_pixel_rgba(30, 20)), 0u);

  th::CommandWriter del;
  // Once the list is deleted, glIsList answers 0.
  del.cmd(op::glDeleteLists, {list, 1}).cmd(op::glIsList, {list});
  EXPECT_EQ(execute(context, del), 0u);
}

TEST_F(PassThroughRender, ClientArraysAndTheirRecordedPointers) {
  // Two squares, left red and right green, as host-order arrays in emulated memory.
  const float positions[16] = {0, 0, 32, 0, 32, 64, 0, 64, 32, 0, 64, 0, 64, 64, 32, 64};
  const uint8_t colors[32] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                              0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  uint32_t vertex_array = th::guest().place_bytes(positions, sizeof positions);
  uint32_t color_array = th::guest().place_bytes(colors, sizeof colors);
  // Two four-byte cells, one for each pointer query.
  uint32_t cells = th::guest().alloc(8);
  th::CommandWriter w;
  standard_view(w)
      .cmd(op::glVertexPointer, {2, GL_FLOAT, 0, vertex_array})
      .cmd(op::glColorPointer, {4, GL_UNSIGNED_BYTE, 0, color_array})
      .cmd(op::glEnableClientState, {GL_VERTEX_ARRAY})
      .cmd(op::glEnableClientState, {GL_COLOR_ARRAY})
      .cmd(op::glDrawArrays, {GL_QUADS, 0, 8})
      .cmd(op::glDisableClientState, {GL_COLOR_ARRAY})
      .cmd(op::glDisableClientState, {GL_VERTEX_ARRAY})
      .cmd(op::glGetPointerv, {GL_VERTEX_ARRAY_POINTER, cells})
      .cmd(op::glGetPointerv, {GL_COLOR_ARRAY_POINTER, cells + 4});
  EXPECT_EQ(draw(w), 0u);
  EXPECT_EQ(rgb(th::read_pixel_rgba(10, 10)), 0xFF0000u);
  EXPECT_EQ(rgb(th::read_pixel_rgba(31, 63)), 0xFF0000u);
  EXPECT_EQ(rgb(th::read_pixel_rgba(32, 0)), 0x00FF00u);
  EXPECT_EQ(rgb(th::read_pixel_rgba(60, 40)), 0x00FF00u);
  // glGetPointerv answers with the guest address the stream gave, not a host pointer.
  EXPECT_EQ(host_u32(cells), vertex_array);
  EXPECT_EQ(host_u32(cells + 4), color_array);
}

TEST_F(PassThroughRender, QueriesAnswerIntoEmulatedMemory) {
  // Four ints, sixteen doubles and four floats respectively.
  uint32_t viewport = th::guest().alloc(16), matrix = th::guest().alloc(128), clear = th::guest().alloc(16);
  th::CommandWriter w;
  standard_view(w)
      .cmd(op::glClearColor, {th::fbits(0.25f), th::fbits(0.5f), th::fbits(0.75f), th::fbits(1)})
      .cmd(op::glGetIntegerv, {GL_VIEWPORT, viewport})
      .cmd(op::glGetDoublev, {GL_PROJECTION_MATRIX, matrix})
      .cmd(op::glGetFloatv, {GL_COLOR_CLEAR_VALUE, clear})
      .cmd(op::glIsEnabled, {GL_TEXTURE_2D});
  EXPECT_EQ(execute(context, w), 0u);

  int32_t vp[4];
  std::memcpy(vp, th::guest().host(viewport), sizeof vp);
  EXPECT_EQ(vp[0], 0);
  EXPECT_EQ(vp[1], 0);
  EXPECT_EQ(vp[2], kSize);
  EXPECT_EQ(vp[3], kSize);
  double m[16];
  std::memcpy(m, th::guest().host(matrix), sizeof m);
  // An ortho from 0 to 64 gives a scale of 2/64 and a translation of -1 on both axes.
  EXPECT_DOUBLE_EQ(m[0], 2.0 / kSize);
  EXPECT_DOUBLE_EQ(m[5], 2.0 / kSize);
  EXPECT_DOUBLE_EQ(m[12], -1.0);
  EXPECT_DOUBLE_EQ(m[13], -1.0);
  float c[4];
  std::memcpy(c, th::guest().host(clear), sizeof c);
  // 0.25 and 0.75 are exact in binary, so an exact comparison holds.
  EXPECT_EQ(c[0], 0.25f);
  EXPECT_EQ(c[2], 0.75f);

  th::CommandWriter enabled;
  enabled.cmd(op::glEnable, {GL_TEXTURE_2D}).cmd(op::glIsEnabled, {GL_TEXTURE_2D}).cmd(op::glDisable, {GL_TEXTURE_2D});
  // The buffer ends with glDisable, so the result is 0 even though glIsEnabled answered true.
  EXPECT_EQ(execute(context, enabled), 0u);
  enabled.clear();
  // Here glIsEnabled is last, so its answer of 1 becomes the buffer's result.
  enabled.cmd(op::glEnable, {GL_TEXTURE_2D}).cmd(op::glIsEnabled, {GL_TEXTURE_2D});
  EXPECT_EQ(execute(context, enabled), 1u);
}

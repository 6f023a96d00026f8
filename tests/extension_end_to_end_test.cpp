// Extension commands through the library's exports on a legacy context: the
// client-array draw's picture, the state dump of a traced frame as the log
// shows it, and the bad-command line of a wrong word count.
#include <cstdio>
#include <string>
#include <vector>
#include "common/gl.h"
#include "env.h"
#include "extension_support.h"
#include "fixture.h"

namespace {

using Lines = std::vector<std::string>;

class ExtensionLibraryTest : public LibraryTest {
 protected:
  // A legacy context over the whole emulator window, current on this thread.
  uint32_t legacy_context() {
    uint32_t id = lib.create(0, 0, 64, 64, 0);
    EXPECT_NE(id, 0u);
    return id;
  }

  uint32_t run(uint32_t id, const th::CommandWriter& w) { return lib.execute(id, w.place(), w.length()); }

  // Clip coordinates map straight to the window, cleared to opaque black.
  static void blank_canvas() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", unsigned(v));
  return text;
}

TEST_F(ExtensionLibraryTest, DrawsClientArraysFromEmulatedMemory) {
  uint32_t id = legacy_context();
  blank_canvas();

  // The left half red from byte colours, indexed with 16-bit indices; the
  // right half as floats in a second command of the same buffer.
  DrawWords left;
  left.count = 6;
  left.index_type = GL_UNSIGNED_SHORT;
  left.index_address = place_indices({0, 1, 2, 0, 2, 3}, 2);
  left.arrays[0] = place_float_array({-1, -1, 0, -1, 0, 1, -1, 1}, 2);
  left.arrays[1] = place_byte_array({255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}, 4);
  DrawWords right;
  right.count = 6;
  right.arrays[0] = place_float_array({0, -1, 1, -1, 1, 1, 0, -1, 1, 1, 0, 1}, 2);
  right.arrays[1] = place_float_array({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, 3);
  th::CommandWriter w;
  w.words(left.words()).words(right.words());
  EXPECT_EQ(run(id, w), 0u);
  EXPECT_EQ(th::read_pixel_rgba(16, 32), 0xFF0000FFu);
  EXPECT_EQ(th::read_pixel_rgba(48, 32), 0x0000FFFFu);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_FALSE(th::log_exists());
}

TEST_F(ExtensionLibraryTest, AWrongWordCountEndsTheBuffer) {
  uint32_t id = legacy_context();
  blank_canvas();
  DrawWords d;
  d.count = 3;
  d.arrays[0] = place_float_array({-1, -1, 3, -1, -1, 3}, 2);
  th::CommandWriter w;
  // Its first two words would make a valid 0x9001; the draw after it never runs.
  w.header(kActiveTextureOpcode, 3).word(GL_TEXTURE1).word(0).words(d.words());
  EXPECT_EQ(run(id, w), 0u);
  EXPECT_EQ(th::log_lines(), (Lines{"Bad command: opcode 36865, 3 words"}));
  EXPECT_EQ(th::read_pixel_rgba(32, 32), 0x000000FFu);
  GLint unit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
  EXPECT_EQ(unit, GL_TEXTURE0);
}

TEST_F(ExtensionLibraryTest, ATracedDrawDumpsItsInputsAndTheGlState) {
  th::ScopedEnv env;
  env.set("VELLORAN_TRACE_FRAME", "0");
  uint32_t id = legacy_context();

  const GLfloat modelview[16] = {1, 0.5f, -2, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1e-5f, 123456, 0, 1};
  const GLfloat projection[16] = {0.25f, 0, 0, 0, 0, -0.125f, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1};
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelview);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDepthRange(0.25, 0.75);
  glEnable(GL_CULL_FACE);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  glColor4f(0.5f, 0.25f, 1, 0);

  // Non-indexed, first 1, count 2: three elements converted, so vertex 3 of
  // the dump has no components. Texture unit 0 is switched off by its
  // enabled word, unit 1 by its address 0.
  DrawWords plain;
  plain.mode = GL_POINTS;
  plain.first = 1;
  plain.count = 2;
  plain.arrays[0] = place_float_array({0.5f, -0.25f, 1, 2, 3, 4}, 2);
  plain.arrays[1] = place_byte_array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255}, 4);
  plain.arrays[2] = ArrayWords{0, 2, GL_FLOAT, 8, plain.arrays[0].address};
  plain.arrays[3] = ArrayWords{1, 3, GL_FLOAT, 12, 0};
  // Indexed with two indices: the third vertex line shows vertex 0. Shorts
  // arrive as unnormalised floats; an unusable colour array (size 5) shows
  // enabled but prints no components.
  DrawWords indexed;
  indexed.mode = GL_LINES;
  indexed.count = 2;
  indexed.index_type = GL_UNSIGNED_BYTE;
  indexed.index_address = place_indices({2, 1}, 1);
  indexed.arrays[0] = ArrayWords{1, 3, GL_SHORT, 6, th::guest().alloc(18)};
  for (uint32_t i = 0; i < 9; ++i)
    th::guest().put_u16(indexed.arrays[0].address + 2 * i, uint16_t(int16_t(i) - 4));
  indexed.arrays[1] = ArrayWords{1, 5, GL_FLOAT, 20, indexed.arrays[0].address};
  indexed.arrays[2] = place_double_array({0.125, 0.25, 0.5}, 1);
  // Count 0: no dump, only the decoder's own line.
  DrawWords empty = plain;
  empty.count = 0;

  // The colour array's draw comes last: after it GL's current colour is
  // no longer the one set here.
  th::CommandWriter w;
  w.words(indexed.words()).words(plain.words()).words(empty.words());
  EXPECT_EQ(run(id, w), 0u);

  const std::string matrices[] = {"  modelview 1 0.5 -2 0 0 1 0 0 0 0 1 0 1e-05 123456 0 1",
                                  "  projection 0.25 0 0 0 0 -0.125 0 0 0 0 -1 0 -1 1 0 1"};
  const std::string state =
      "  state: blend 1 (302 303) alpha test 1 (204 0.5) depth test 1 (203, mask 0, range 0.25 0.75) "
      "cull 1 texture 0 colour mask 1011 current colour 0.5 0.25 1 0";
  const uint32_t v = plain.arrays[0].address, c = plain.arrays[1].address;
  const uint32_t iv = indexed.arrays[0].address, it = indexed.arrays[2].address;
  Lines want = {
      "  arrays [1 3 1402 6 " + hex(iv) + "] [1 5 1406 20 " + hex(iv) + "] [1 1 140A 8 " + hex(it) +
          "] [0 0 0 0 0]",
      "  vertex 2: 2 3 4 | | 0.5 | |",
      "  vertex 1: -1 0 1 | | 0.25 | |",
      "  vertex 0: -4 -3 -2 | | 0.125 | |",
      matrices[0],
      matrices[1],
      state,
      "GL 9000: 1 0 2 1401 " + hex(indexed.index_address) + " 1 3 1402",
      "  arrays [1 2 1406 8 " + hex(v) + "] [1 4 1401 4 " + hex(c) + "] [0 2 1406 8 " + hex(v) +
          "] [0 3 1406 12 0]",
      "  vertex 1: 1 2 | 5 6 7 8 | | |",
      "  vertex 2: 3 4 | 9 10 11 255 | | |",
      "  vertex 3: | | | |",
      matrices[0],
      matrices[1],
      state,
      "GL 9000: 0 1 2 0 0 1 2 1406",
      "GL 9000: 0 1 0 0 0 1 2 1406",
  };
  EXPECT_EQ(th::log_lines(), want);
}

}  // namespace

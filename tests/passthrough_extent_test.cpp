// How far GL reaches behind each pass-through pointer: every kind of pointer
// command (vectors, matrices, state arrays, images, queries, names, lists,
// evaluator maps, kept arrays and their draws) placed so that its extent ends
// exactly at the last backed byte executes; placed one byte later it is
// skipped. Three edges: the end of the main region (a guard page follows),
// the top of the address space (one byte more wraps) and the seam of two
// regions adjacent in guest addresses but apart in host memory. A stray
// access would land on a guard page and end the test process.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "commands/passthrough.h"
#include "gl_call_count.h"
#include "import_patch.h"
#include "passthrough_fixture.h"
#include "unanswered_queries.h"

namespace {

// Looks the pass-through up by name with a linear scan of pass_through_table and returns its index
// plus one, so opcodes start at 1. An unknown name is recorded as a non-fatal failure, and the
// test goes on with opcode 0.
uint32_t opcode_of(const char* name) {
  for (uint32_t i = 0; i < kPassThroughOpcodeCount; ++i)
    if (std::strcmp(pass_through_table[i].name, name) == 0) return i + 1;
  ADD_FAILURE() << "no opcode " << name;
  return 0;
}

// Argument words: kAt is the pointer under test, kSafe a second pointer of
// the same command placed well inside backed memory.
constexpr uint32_t kAt = 0xA0A0A0A0;
// The test loop replaces these sentinel words. kAt becomes the address under test. Any word in
// [kSafe, kSafe + 4096) is rebased into a 4096-byte block, so kSafe + 64 names the index bytes
// written there.
constexpr uint32_t kSafe = 0xB0B0B0B0;

// A pass-through resolved through opcode_of, with the argument words written after its header.
struct Command {
  const char* name;
  std::vector<uint32_t> args;
};

// One pointer command, or a run of commands whose last one reads through kAt. The command runs
// once for each edge, exactly placed and then one byte past.
struct PointerCase {
  const char* what;
  std::vector<Command> commands;  // the last one's GL call is watched
  // The start address is derived from this, end minus bytes, so the extent must match GL's reach
  // exactly. A value too small would let the past placement still fit, and a value too large would
  // leave the exact placement short.
  uint64_t bytes;                 // how far GL reaches behind kAt
  Watch watch;
  // Runs on host GL before the command buffer is written and before the watch is patched in. It
  // sets the state the extent depends on, and its own GL calls are never counted.
  void (*prepare)();
  // A buffer GL keeps: instead of skipping the call, a buffer not backed to
  // its end is replaced by a stand-in of the library's own.
  GLenum kept_pname = 0;
};

// Passes a float argument as the word th::fbits gives for it, such as u2 of 1 in the glMap1f case.
uint32_t f(float v) { return th::fbits(v); }

void no_preparation() {}

// Created on first use and kept for every later case and run; reset_state only unbinds it.
GLuint texture_3x2 = 0;
// Sets up a 3x2 RGBA byte texture with 12-byte rows and no padding at alignment 4. The level query
// then reads width 3, the image query reaches 3 * 2 * 4 = 24 bytes, and a 2x2 sub-image fits.
void bind_texture_3x2() {
  if (!texture_3x2) glGenTextures(1, &texture_3x2);
  glBindTexture(GL_TEXTURE_2D, texture_3x2);
  const uint8_t texels[24] = {};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 3, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
}

// For the 3x2 RGB byte case, a row length of 5 gives 15 bytes, padded to 16 by alignment 4.
// Skipping one row and one pixel starts at 16 + 3, and the last row ends at 16 + 3 + 16 + 9 = 44.
void unpack_rows_of_five() {
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 5);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 1);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The 4x3 RGBA byte image then steps 8 bytes per row while each row is 16 bytes wide, so rows
// overlap. The last row starts at 2 * 8 and ends at 32.
void unpack_rows_of_two() { glPixelStorei(GL_UNPACK_ROW_LENGTH, 2); }

// For glReadPixels of 3x2 RGB bytes, a row of 4 pixels is 12 bytes, padded to 16 by alignment 8.
// Two skipped rows plus one full row plus 9 bytes give 3 * 16 + 9 = 57.
void pack_rows_of_four() {
  glPixelStorei(GL_PACK_ROW_LENGTH, 4);
  glPixelStorei(GL_PACK_SKIP_ROWS, 2);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
}

// A 10-bit-wide bitmap row takes 2 bytes, and alignment 1 adds no padding, so 3 rows reach 6
// bytes.
void unpack_bytes() { glPixelStorei(GL_UNPACK_ALIGNMENT, 1); }

// Order 3 with 3 components gives 9 floats, which is the 36 bytes glGetMapfv writes for GL_COEFF.
void map_of_order_three() {
  const GLfloat points[9] = {};
  glMap1f(GL_MAP1_VERTEX_3, 0, 1, 3, 3, points);
}

// A map of size 4 makes glGetPixelMapfv write 4 floats, 16 bytes. The third test reuses this map
// while hiding its size.
void pixel_map_of_four() {
  const GLfloat values[4] = {0, 0.25f, 0.5f, 1};
  glPixelMapfv(GL_PIXEL_MAP_I_TO_G, 4, values);
}

// Built once as a function-local static and shared by every edge and placement. The string names
// must match pass_through_table entries, and the extents assume reset_state's defaults plus the
// case's prepare.
const std::vector<PointerCase>& cases() {
  // Worked extents: glMap1f with stride 4 and order 3 reaches 2 * 4 + 3 floats = 44 bytes. glMap2d
  // reaches (1 * 4 + 1 * 8 + 4) doubles = 128. A 3x2 RGB texture at alignment 4 reaches 12 + 9 =
  // 21. glDrawArrays from 1 with count 3 ends vertex 3 at 4 * 8 = 32. Indices 0 and 3 with stride
  // 12 reach 3 * 12 + 4 = 40. Element 5 of 6-byte coordinates ends at 36. GL_C4UB_V2F has a
  // 12-byte stride, so two vertices take 24.
  static const std::vector<PointerCase> table = {
      // Vectors
      {"colour vector", {{"glColor4fv", {kAt}}}, 16, WATCH(glColor4fv), no_preparation},
      {"double colour", {{"glColor3dv", {kAt}}}, 24, WATCH(glColor3dv), no_preparation},
      {"byte normal", {{"glNormal3bv", {kAt}}}, 3, WATCH(glNormal3bv), no_preparation},
      {"short raster position", {{"glRasterPos4sv", {kAt}}}, 8, WATCH(glRasterPos4sv), no_preparation},
      {"integer texture coordinate", {{"glTexCoord2iv", {kAt}}}, 8, WATCH(glTexCoord2iv), no_preparation},
      {"double vertex", {{"glVertex3dv", {kAt}}}, 24, WATCH(glVertex3dv), no_preparation},
      {"edge flag", {{"glEdgeFlagv", {kAt}}}, 1, WATCH(glEdgeFlagv), no_preparation},
      {"index byte", {{"glIndexubv", {kAt}}}, 1, WATCH(glIndexubv), no_preparation},
      {"evaluation point", {{"glEvalCoord2fv", {kAt}}}, 8, WATCH(glEvalCoord2fv), no_preparation},
      {"rectangle first corner", {{"glRectsv", {kAt, kSafe}}}, 4, WATCH(glRectsv), no_preparation},
      {"rectangle second corner", {{"glRectdv", {kSafe, kAt}}}, 16, WATCH(glRectdv), no_preparation},
      // Matrices, planes and state arrays
      {"float matrix", {{"glLoadMatrixf", {kAt}}}, 64, WATCH(glLoadMatrixf), no_preparation},
      {"double matrix", {{"glMultMatrixd", {kAt}}}, 128, WATCH(glMultMatrixd), no_preparation},
      {"clip plane", {{"glClipPlane", {GL_CLIP_PLANE0, kAt}}}, 32, WATCH(glClipPlane), no_preparation},
      {"fog colour", {{"glFogfv", {GL_FOG_COLOR, kAt}}}, 16, WATCH(glFogfv), no_preparation},
      {"fog mode", {{"glFogiv", {GL_FOG_MODE, kAt}}}, 4, WATCH(glFogiv), no_preparation},
      {"light model ambient", {{"glLightModelfv", {GL_LIGHT_MODEL_AMBIENT, kAt}}}, 16, WATCH(glLightModelfv),
       no_preparation},
      {"spot direction", {{"glLightfv", {GL_LIGHT0, GL_SPOT_DIRECTION, kAt}}}, 12, WATCH(glLightfv),
       no_preparation},
      {"shininess", {{"glMaterialiv", {GL_FRONT, GL_SHININESS, kAt}}}, 4, WATCH(glMaterialiv), no_preparation},
      {"texture environment colour", {{"glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kAt}}}, 16,
       WATCH(glTexEnvfv), no_preparation},
      {"object plane", {{"glTexGendv", {GL_S, GL_OBJECT_PLANE, kAt}}}, 32, WATCH(glTexGendv), no_preparation},
      {"border colour", {{"glTexParameteriv", {GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kAt}}}, 16,
       WATCH(glTexParameteriv), no_preparation},
      {"pixel map", {{"glPixelMapusv", {GL_PIXEL_MAP_I_TO_R, 5, kAt}}}, 10, WATCH(glPixelMapusv), no_preparation},
      {"evaluator map 1", {{"glMap1f", {GL_MAP1_VERTEX_3, 0, f(1), 4, 3, kAt}}}, 44, WATCH(glMap1f),
       no_preparation},
      {"evaluator map 2",
       {{"glMap2d", {GL_MAP2_COLOR_4, 0, 0, 0, 0x3FF00000, 4, 2, 0, 0, 0, 0x3FF00000, 8, 2, kAt}}},
       128,
       WATCH(glMap2d),
       no_preparation},
      // Images, stipples and bitmaps, as the pixel-store settings lay them out
      {"texture image", {{"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGB, 3, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, kAt}}},
       21, WATCH(glTexImage2D), no_preparation},
      {"texture row", {{"glTexImage1D", {GL_TEXTURE_1D, 0, GL_RGBA, 4, 0, GL_RGBA, GL_FLOAT, kAt}}}, 64,
       WATCH(glTexImage1D), no_preparation},
      {"texture sub-image", {{"glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, kAt}}},
       16, WATCH(glTexSubImage2D), bind_texture_3x2},
      {"pixels with row length and skips", {{"glDrawPixels", {3, 2, GL_RGB, GL_UNSIGNED_BYTE, kAt}}}, 44,
       WATCH(glDrawPixels), unpack_rows_of_five},
      {"packed pixels", {{"glDrawPixels", {3, 1, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kAt}}}, 6, WATCH(glDrawPixels),
       no_preparation},
      {"pixels in rows shorter than the width", {{"glDrawPixels", {4, 3, GL_RGBA, GL_UNSIGNED_BYTE, kAt}}},
       2 * 8 + 16, WATCH(glDrawPixels), unpack_rows_of_two},
      {"bitmap", {{"glBitmap", {10, 3, 0, 0, 0, 0, kAt}}}, 6, WATCH(glBitmap), unpack_bytes},
      {"polygon stipple", {{"glPolygonStipple", {kAt}}}, 128, WATCH(glPolygonStipple), no_preparation},
      // Results written by GL
      {"matrix query", {{"glGetFloatv", {GL_MODELVIEW_MATRIX, kAt}}}, 64, WATCH(glGetFloatv), no_preparation},
      {"viewport query", {{"glGetIntegerv", {GL_VIEWPORT, kAt}}}, 16, WATCH(glGetIntegerv), no_preparation},
      {"single value query", {{"glGetDoublev", {GL_DEPTH_FUNC, kAt}}}, 8, WATCH(glGetDoublev), no_preparation},
      {"colour mask query", {{"glGetBooleanv", {GL_COLOR_WRITEMASK, kAt}}}, 4, WATCH(glGetBooleanv),
       no_preparation},
      {"extension state query", {{"glGetFloatv", {GL_MAX_TEXTURE_UNITS, kAt}}}, 4, WATCH(glGetFloatv),
       no_preparation},
      {"clip plane query", {{"glGetClipPlane", {GL_CLIP_PLANE0, kAt}}}, 32, WATCH(glGetClipPlane), no_preparation},
      {"light query", {{"glGetLightfv", {GL_LIGHT0, GL_POSITION, kAt}}}, 16, WATCH(glGetLightfv), no_preparation},
      {"texture level query", {{"glGetTexLevelParameteriv", {GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, kAt}}}, 4,
       WATCH(glGetTexLevelParameteriv), bind_texture_3x2},
      {"texture image query", {{"glGetTexImage", {GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, kAt}}}, 24,
       WATCH(glGetTexImage), bind_texture_3x2},
      {"read pixels with row length and skips", {{"glReadPixels", {0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, kAt}}},
       3 * 16 + 9, WATCH(glReadPixels), pack_rows_of_four},
      {"stipple query", {{"glGetPolygonStipple", {kAt}}}, 128, WATCH(glGetPolygonStipple), no_preparation},
      {"map coefficients", {{"glGetMapfv", {GL_MAP1_VERTEX_3, GL_COEFF, kAt}}}, 36, WATCH(glGetMapfv),
       map_of_order_three},
      {"pixel map query", {{"glGetPixelMapfv", {GL_PIXEL_MAP_I_TO_G, kAt}}}, 16, WATCH(glGetPixelMapfv),
       pixel_map_of_four},
      // Names and lists
      {"list names", {{"glCallLists", {3, GL_UNSIGNED_SHORT, kAt}}}, 6, WATCH(glCallLists), no_preparation},
      {"three-byte list names", {{"glCallLists", {2, GL_3_BYTES, kAt}}}, 6, WATCH(glCallLists), no_preparation},
      {"generated names", {{"glGenTextures", {3, kAt}}}, 12, WATCH(glGenTextures), no_preparation},
      {"deleted names", {{"glDeleteTextures", {2, kAt}}}, 8, WATCH(glDeleteTextures), no_preparation},
      {"residence names", {{"glAreTexturesResident", {2, kAt, kSafe}}}, 8, WATCH(glAreTexturesResident),
       no_preparation},
      {"residences", {{"glAreTexturesResident", {2, kSafe, kAt}}}, 2, WATCH(glAreTexturesResident),
       no_preparation},
      {"priorities", {{"glPrioritizeTextures", {2, kSafe, kAt}}}, 8, WATCH(glPrioritizeTextures), no_preparation},
      {"feedback buffer", {{"glFeedbackBuffer", {5, GL_2D, kAt}}}, 20, WATCH(glFeedbackBuffer), no_preparation,
       GL_FEEDBACK_BUFFER_POINTER},
      {"selection buffer", {{"glSelectBuffer", {4, kAt}}}, 16, WATCH(glSelectBuffer), no_preparation,
       GL_SELECTION_BUFFER_POINTER},
      // Index arrays and the client arrays GL keeps until the draw
      {"indices", {{"glDrawElements", {GL_POINTS, 3, GL_UNSIGNED_SHORT, kAt}}}, 6, WATCH(glDrawElements),
       no_preparation},
      {"vertex array drawn",
       {{"glVertexPointer", {2, GL_FLOAT, 0, kAt}},
        {"glEnableClientState", {GL_VERTEX_ARRAY}},
        {"glDrawArrays", {GL_POINTS, 1, 3}}},
       32,
       WATCH(glDrawArrays),
       no_preparation},
      {"strided colour array drawn by index",
       {{"glVertexPointer", {2, GL_FLOAT, 0, kSafe}},
        {"glColorPointer", {4, GL_UNSIGNED_BYTE, 12, kAt}},
        {"glEnableClientState", {GL_VERTEX_ARRAY}},
        {"glEnableClientState", {GL_COLOR_ARRAY}},
        {"glDrawElements", {GL_POINTS, 2, GL_UNSIGNED_INT, kSafe + 64}}},
       3 * 12 + 4,
       WATCH(glDrawElements),
       no_preparation},
      {"texture coordinates of one element",
       {{"glTexCoordPointer", {3, GL_SHORT, 0, kAt}},
        {"glEnableClientState", {GL_TEXTURE_COORD_ARRAY}},
        {"glArrayElement", {5}}},
       36,
       WATCH(glArrayElement),
       no_preparation},
      {"interleaved arrays",
       {{"glInterleavedArrays", {GL_C4UB_V2F, 0, kAt}}, {"glDrawArrays", {GL_POINTS, 0, 2}}},
       24,
       WATCH(glDrawArrays),
       no_preparation},
  };
  return table;
}

// A boundary that placements are measured against, with the text used in failure messages for a
// past placement.
struct Edge {
  const char* what;
  uint32_t end;   // one past the last backed byte (0: the top of the space)
  const char* past;
  // With memory on both sides of the seam, a one-byte extent moved past the seam lies wholly in
  // the next region and would rightly execute. Only extents of two bytes or more can straddle it.
  bool seam;      // backed on both sides: only a block of two bytes or more straddles it
};

// Restores the defaults that prepare functions and commands change: matrix, pack and unpack
// settings, client arrays and the 2D binding. Each case's extent is then computed from the same
// starting state. GL_UNPACK_SWAP_BYTES is not touched here.
void reset_state() {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  for (GLenum p : {GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_SKIP_ROWS, GL_PACK_ROW_LENGTH,
                   GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS})
    glPixelStorei(p, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  for (GLenum a : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY,
                   GL_EDGE_FLAG_ARRAY})
    glDisableClientState(a);
  glBindTexture(GL_TEXTURE_2D, 0);
  // GL can hold several error flags, so the loop keeps reading until none remain and no error
  // carries into the next case.
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

using PassThroughExtents = PassThroughTest;

TEST_F(PassThroughExtents, ExecutedToTheLastBackedByteAndSkippedOneBytePast) {
  const Edge edges[] = {
      {"end of the main region", th::guest().main_end(), "into the guard page", false},
      {"top of the address space", 0, "wrapping to address 0", false},
      {"end of the first split region", th::kSplitBase + th::kSplitSize, "into memory apart in the host", true},
  };
  for (const PointerCase& c : cases()) {
    for (const Edge& edge : edges) {
      for (bool past : {false, true}) {
        // At the seam, a one-byte extent moved past still fits in one region, so only its exact
        // placement is tested.
        if (past && edge.seam && c.bytes < 2) continue;
        th::guest().reset();
        // Each run gets a fresh guest and a fresh 4096-byte block for kSafe arguments, inside the
        // main region.
        uint32_t safe = th::guest().alloc(4096);
        // Indices 0 and 3 for the draw by index.
        th::guest().put_bytes(safe + 64, "\0\0\0\0\3\0\0\0", 8);
        // For example, a 16-byte vector at the top edge sits at 0xFFFFFFF0, and past it at
        // 0xFFFFFFF1, where its last byte would wrap to address 0. The unsigned subtraction from
        // an end of 0 gives these top-of-space addresses.
        uint32_t at = uint32_t(edge.end - c.bytes) + (past ? 1 : 0);
        c.prepare();
        th::CommandWriter w;
        for (const Command& command : c.commands) {
          std::vector<uint32_t> args = command.args;
          for (uint32_t& a : args) {
            if (a == kAt) a = at;
            else if (a >= kSafe && a < kSafe + 4096) a = safe + (a - kSafe);
          }
          // The length word is the argument count plus one, taken after kAt and kSafe words are
          // rebased.
          w.header(opcode_of(command.name), uint32_t(args.size() + 1)).words(args);
        }
        // A trailing glGenLists shows that the buffer ran past the watched command. A skip must
        // not end the buffer, and a zero list name fails the check below.
        w.cmd(opcode_of("glGenLists"), {1});
        // The patch is set up after prepare and lives until the end of the iteration. The hook
        // gets the original entry point to forward to, and the count starts at zero, so only the
        // buffer's own call is counted.
        th::ImportPatch patch("opengl32.dll", c.watch.name, c.watch.hook);
        *c.watch.real = patch.original();
        *c.watch.calls = 0;
        uint32_t list = run(w);
        int calls = *c.watch.calls;
        EXPECT_NE(list, 0u) << c.what << ": the buffer went on";
        // Deletes the list so names from earlier runs do not build up.
        glDeleteLists(list, 1);
        std::string where = std::string(c.what) + " (" + std::to_string(c.bytes) + " bytes) at the " + edge.what +
                            (past ? std::string(", one byte ") + edge.past : ", exactly");
        // Feedback and selection buffers are handed to GL in both placements. Only the pointer GL
        // holds tells them apart: the guest memory itself when exact, and some other pointer when
        // one byte past.
        if (c.kept_pname) {
          GLvoid* held = nullptr;
          glGetPointerv(c.kept_pname, &held);
          EXPECT_EQ(held == static_cast<GLvoid*>(th::guest().host(at)), !past) << where;
        } else {
          // Without a kept buffer, the exact placement must reach GL once and the past placement
          // never.
          EXPECT_EQ(calls, past ? 0 : 1) << where;
        }
        // Runs after every placement, so a failed case cannot change the state the next extent is
        // computed from.
        reset_state();
      }
    }
  }
}

// Rows that overlap (a row length below the width) with bytes to swap: some
// drivers swap such an image into a buffer of their own that the row length
// sizes, and write past it. Every unpacked image command refuses that
// combination, and only that: without the swap, with single bytes, or with
// rows that the alignment pads to the width, GL is called.
TEST_F(PassThroughExtents, SwappedImagesWithOverlappingRowsAreRefused) {
  // One image command with the swap flag, row length and alignment to set before it runs, and
  // whether GL must be called.
  struct Case {
    const char* what;
    Command command;  // kAt: the image
    Watch watch;
    bool swap;
    int row_length, alignment;
    bool called;
  };
  // Worked rows: 3 short texels take 6 bytes against a 4-byte row step, so rows overlap and the
  // call is refused. Int texels take 16 bytes against 12. Float RGB takes 36 against 12. In "rows
  // padded to the width", a 2-byte row pads to 4 at alignment 4, which equals the width's 2 * 2
  // bytes, so GL is called. Single bytes gain nothing from swapping, so they are called too.
  const Case cases[] = {
      {"short texels", {"glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kAt}},
       WATCH(glTexSubImage2D), true, 2, 1, false},
      {"int texels", {"glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 4, 2, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kAt}},
       WATCH(glTexImage2D), true, 3, 4, false},
      {"float components", {"glDrawPixels", {3, 2, GL_RGB, GL_FLOAT, kAt}}, WATCH(glDrawPixels), true, 1, 4, false},
      {"one row", {"glTexImage1D", {GL_TEXTURE_1D, 0, GL_RGBA, 4, 0, GL_RGBA, GL_UNSIGNED_SHORT, kAt}},
       WATCH(glTexImage1D), true, 2, 1, false},
      {"one row, sub-image", {"glTexSubImage1D", {GL_TEXTURE_1D, 0, 0, 2, GL_RGBA, GL_UNSIGNED_SHORT, kAt}},
       WATCH(glTexSubImage1D), true, 1, 1, false},
      {"no swap", {"glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kAt}},
       WATCH(glTexSubImage2D), false, 2, 1, true},
      {"bytes", {"glDrawPixels", {3, 2, GL_RGBA, GL_UNSIGNED_BYTE, kAt}}, WATCH(glDrawPixels), true, 1, 1, true},
      {"rows as long as the width", {"glTexSubImage2D", {GL_TEXTURE_2D, 0, 0, 0, 3, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kAt}},
       WATCH(glTexSubImage2D), true, 3, 1, true},
      {"rows padded to the width", {"glDrawPixels", {2, 2, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kAt}},
       WATCH(glDrawPixels), true, 1, 4, true},
  };
  // Textures of 4x4 and width 4 give the 3x2 and 2-wide sub-images a level to write into. They are
  // uploaded before any swap or row length is set.
  GLuint textures[2];
  glGenTextures(2, textures);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_1D, textures[1]);
  glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  for (const Case& c : cases) {
    th::guest().reset();
    uint32_t image = th::guest().alloc(4096);
    std::vector<uint32_t> args = c.command.args;
    for (uint32_t& a : args)
      if (a == kAt) a = image;
    // Set on host GL directly, where the pass-through reads the unpack state for the command.
    glPixelStorei(GL_UNPACK_SWAP_BYTES, c.swap);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, c.row_length);
    glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment);
    th::CommandWriter w;
    w.header(opcode_of(c.command.name), uint32_t(args.size() + 1)).words(args).cmd(opcode_of("glGenLists"), {1});
    th::ImportPatch patch("opengl32.dll", c.watch.name, c.watch.hook);
    *c.watch.real = patch.original();
    *c.watch.calls = 0;
    uint32_t list = run(w);
    EXPECT_NE(list, 0u) << c.what << ": the buffer went on";
    glDeleteLists(list, 1);
    EXPECT_EQ(*c.watch.calls, c.called ? 1 : 0) << c.what;
    // Refusing must not leave a GL error behind, and the accepted calls must succeed.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
  }
  // reset_state does not restore GL_UNPACK_SWAP_BYTES, so it is cleared here before the shared
  // reset.
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  glDeleteTextures(2, textures);
  glBindTexture(GL_TEXTURE_1D, 0);
  reset_state();
}

// Where the extent rests on GL's own answer (a texture level's size, the
// pack settings, a pixel map's size), a driver that gives none leaves it
// unknown how far GL would write: the command is skipped, and the buffer
// goes on.
TEST_F(PassThroughExtents, ExtentsWithoutAnAnswerFromGlSkipTheCommand) {
  // One command whose extent comes from a GL query, and which query to leave unanswered for it.
  struct Case {
    const char* what;
    Command command;  // kAt: the result
    Watch watch;
    bool silent_levels;  // glGetTexLevelParameteriv answers nothing
    GLenum silent_name;  // glGetIntegerv answers nothing for this one
  };
  // The texture image needs the level size. Read pixels needs GL_PACK_ALIGNMENT from
  // glGetIntegerv. The pixel map needs its size from glGetIntegerv.
  const Case cases[] = {
      {"texture image", {"glGetTexImage", {GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, kAt}},
       WATCH(glGetTexImage), true, 0},
      {"read pixels", {"glReadPixels", {0, 0, 3, 2, GL_RGB, GL_UNSIGNED_BYTE, kAt}}, WATCH(glReadPixels), false,
       GL_PACK_ALIGNMENT},
      {"pixel map", {"glGetPixelMapfv", {GL_PIXEL_MAP_I_TO_G, kAt}}, WATCH(glGetPixelMapfv), false,
       GL_PIXEL_MAP_I_TO_G_SIZE},
  };
  // A real texture level and pixel map exist, so a skip can only come from the silenced query.
  bind_texture_3x2();
  pixel_map_of_four();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::guest().reset();
    const uint32_t result = th::guest().alloc(64);
    // Fills the result with 0xEE so that any byte GL writes shows in the check at the end.
    std::memset(th::guest().host(result), 0xEE, 64);
    std::vector<uint32_t> args = c.command.args;
    for (uint32_t& a : args)
      if (a == kAt) a = result;
    th::CommandWriter w;
    w.header(opcode_of(c.command.name), uint32_t(args.size() + 1)).words(args).cmd(opcode_of("glGenLists"), {1});
    uint32_t list;
    {
      th::ImportPatch watch("opengl32.dll", c.watch.name, c.watch.hook);
      *c.watch.real = watch.original();
      *c.watch.calls = 0;
      // The replacement glGetIntegerv gets the original entry point, and silent names the one
      // pname it leaves unanswered for this case.
      th::ImportPatch integers("opengl32.dll", "glGetIntegerv", reinterpret_cast<void*>(&UnansweredIntegers::get));
      UnansweredIntegers::real = reinterpret_cast<decltype(UnansweredIntegers::real)>(integers.original());
      UnansweredIntegers::silent = {c.silent_name};
      // Held in a unique_ptr so the texture-level patch exists only for cases that set
      // silent_levels, and is removed at the end of the block.
      std::unique_ptr<th::ImportPatch> levels;
      if (c.silent_levels)
        levels = std::make_unique<th::ImportPatch>("opengl32.dll", "glGetTexLevelParameteriv",
                                                   reinterpret_cast<void*>(&UnansweredTextureLevels::get));
      list = run(w);
      // Cleared before the patch goes, so the silenced name does not carry into the next case.
      UnansweredIntegers::silent.clear();
    }
    EXPECT_NE(list, 0u) << "the buffer went on";
    glDeleteLists(list, 1);
    // The watched command must be skipped, and every result byte must still be 0xEE.
    EXPECT_EQ(*c.watch.calls, 0);
    const uint8_t* bytes = th::guest().host(result);
    EXPECT_TRUE(std::all_of(bytes, bytes + 64, [](uint8_t b) { return b == 0xEE; }));
  }
  // Unbinds the texture and restores defaults after all three cases.
  reset_state();
}

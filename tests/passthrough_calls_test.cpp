// What the pass-through hands to GL: argument encoding, doubles, pointers
// into emulated memory, the recorded array pointers, kept results and the
// commands with handlers of their own.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "commands/passthrough.h"
#include "passthrough_fixture.h"

using PassThroughCalls = PassThroughTest;

namespace {

using th::header_word;

// Exactly representable as floats, yet three of their mantissa bits lie in
// the low word of the double: GL, which keeps them as floats, sees the
// difference only when the low word arrives.
constexpr double kLowBits = 7.0 / (1 << 23);
// kLowBits puts bits into the double's low 32 bits. For example, kU1 = -1 - 7·2^-23 has mantissa
// bits for 2^-21 to 2^-23. In a double those are bits 31 to 29 of the low word, so the word is not
// zero. The tests compare GL's answers with double(float(x)) of the whole double, which differs
// when the low word is lost.
const double kU1 = -1.0 - kLowBits, kU2 = 2.0 + kLowBits, kV1 = 0.5 + kLowBits / 2, kV2 = 3.0 - 2 * kLowBits;

// Copies the IEEE bit pattern out with memcpy rather than a pointer cast; the uint32_t cast keeps
// the low half.
uint32_t low_word(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  return uint32_t(bits);
}

// Reads a word at a guest address in host byte order, with no swap, because GL writes results
// there directly; the address must be backed.
uint32_t host_u32(uint32_t address) {
  uint32_t v;
  std::memcpy(&v, th::guest().host(address), 4);
  return v;
}

// Writes a host-order word into guest memory, used to seed cells so that an unwritten cell shows.
void put_host_u32(uint32_t address, uint32_t v) { std::memcpy(th::guest().host(address), &v, 4); }

// Ends with GL_MODELVIEW current; the glOrtho check below switches to the projection matrix itself
// after calling this.
void reset_matrices() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

}  // namespace

TEST_F(PassThroughCalls, DoublesTravelAsHighWordThenLowWord) {
  // Guards the premise: if kU1 had an all-zero low word, the checks below could pass with the low
  // words dropped.
  ASSERT_NE(low_word(kU1), 0u);
  // glColor3d(1.0, 0.5, 0.25) word by word: 1.0 is 0x3FF00000 then 0.
  th::CommandWriter color;
  // Length 7 is the header plus three doubles of two words each, the high word first; 0x3FE00000
  // and 0x3FD00000 are the high words of 0.5 and 0.25.
  color.header(op::glColor3d, 7).word(0x3FF00000).word(0).word(0x3FE00000).word(0).word(0x3FD00000).word(0);
  EXPECT_EQ(run(color), 0u);
  GLdouble c[4];
  glGetDoublev(GL_CURRENT_COLOR, c);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(c[1], 0.5);
  EXPECT_EQ(c[2], 0.25);

  // 0.5 + 7·2^-24 differs from 0.5 only below the double's high word, so GL sees 0.5 unless the
  // low word arrives; the EXPECT_NE checks that.
  const double odd_color = 0.5 + kLowBits / 2;
  color.clear();
  color.header(op::glColor3d, 7).f64(odd_color).f64(0.25).f64(odd_color);
  run(color);
  glGetDoublev(GL_CURRENT_COLOR, c);
  EXPECT_EQ(c[0], double(float(odd_color)));
  EXPECT_NE(c[0], 0.5);
  EXPECT_EQ(c[2], double(float(odd_color)));

  // glOrtho: six doubles, each with low bits that matter.
  const double ortho[6] = {kU1, kU2, kV1, kV2, -kLowBits - 1, 10 + kLowBits};
  // Builds the reference matrix with a direct glOrtho first, then compares it with the matrix the
  // command produces from the same start.
  reset_matrices();
  glMatrixMode(GL_PROJECTION);
  glOrtho(ortho[0], ortho[1], ortho[2], ortho[3], ortho[4], ortho[5]);
  GLdouble want[16], got[16];
  glGetDoublev(GL_PROJECTION_MATRIX, want);
  // Resets to identity so the command's glOrtho multiplies the same starting matrix; without this
  // the two ortho matrices would compound.
  glLoadIdentity();
  th::CommandWriter w;
  // 13 words: one header plus six doubles at two words each.
  w.header(op::glOrtho, 13);
  for (double d : ortho) w.f64(d);
  EXPECT_EQ(run(w), 0u);
  glGetDoublev(GL_PROJECTION_MATRIX, got);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], want[i]) << i;
  // Leaves both matrices at identity for the tests that follow.
  reset_matrices();
}

// glMap2d: four doubles among eight words of integers, the longest command,
// and control points read in place as host-order doubles (laid out here in
// the order GL gives them back: v varies fastest).
TEST_F(PassThroughCalls, Map2dGetsDomainOrdersAndPoints) {
  // 12 doubles: u order 2 times v order 2 times 3 coordinates. The u stride is 6 and the v stride
  // is 3, so v varies fastest.
  std::vector<double> points(12);
  for (size_t i = 0; i < points.size(); ++i) points[i] = double(i) + kLowBits;
  // The points are copied in host order; the handler must pass the address through without
  // swapping the doubles.
  uint32_t address = th::guest().place_bytes(points.data(), points.size() * sizeof(double));
  th::CommandWriter w;
  // 15 words: header, target, u1 and u2 (4), ustride, uorder, v1 and v2 (4), vstride, vorder,
  // address.
  w.header(op::glMap2d, 15).word(GL_MAP2_VERTEX_3).f64(kU1).f64(kU2).word(6).word(2).f64(kV1).f64(kV2).word(3).word(2)
      .word(address);
  EXPECT_EQ(run(w), 0u);
  EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
  GLdouble domain[4];
  glGetMapdv(GL_MAP2_VERTEX_3, GL_DOMAIN, domain);
  // GL keeps the domain as floats, so each value comes back as the float rounding of the full
  // double.
  EXPECT_EQ(domain[0], double(float(kU1)));
  EXPECT_EQ(domain[1], double(float(kU2)));
  EXPECT_EQ(domain[2], double(float(kV1)));
  EXPECT_EQ(domain[3], double(float(kV2)));
  GLint order[2];
  glGetMapiv(GL_MAP2_VERTEX_3, GL_ORDER, order);
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 2);
  GLdouble coeff[12];
  glGetMapdv(GL_MAP2_VERTEX_3, GL_COEFF, coeff);
  // Because the strides match the packed layout, coefficient i is simply point i, rounded to
  // float.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(coeff[i], double(float(points[size_t(i)]))) << i;
}

TEST_F(PassThroughCalls, NarrowParametersTakeTheLowBitsOfTheirWord) {
  th::CommandWriter w;
  // Only the low bits count. 0xFFFF gives -1 and 0x8000 gives -32768 as shorts. 511 and 0x1FF80
  // give the bytes 0xFF and 0x80, while 0xFF00 gives 0. For booleans, 0x100 and 0xFF00 have a zero
  // low byte (false), and 0x101 and 0x7FFFFF01 end in 1 (true).
  w.cmd(op::glTexCoord2s, {0x1234FFFF, 0xABCD8000})  // -1, -32768
      .cmd(op::glColor3ub, {511, 0x1FF80, 0xFF00})   // 255, 128, 0
      .cmd(op::glColorMask, {0x100, 0x101, 0xFF00, 0x7FFFFF01})
      .cmd(op::glEdgeFlag, {0x100});
  EXPECT_EQ(run(w), 0u);
  GLfloat tc[4];
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tc);
  EXPECT_EQ(tc[0], -1.0f);
  EXPECT_EQ(tc[1], -32768.0f);
  GLfloat c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_EQ(c[0], 1.0f);
  // 128/255 converted to a float color is not exact, hence the tolerance.
  EXPECT_NEAR(c[1], 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(c[2], 0.0f);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_FALSE);
  EXPECT_EQ(mask[1], GL_TRUE);
  EXPECT_EQ(mask[2], GL_FALSE);
  EXPECT_EQ(mask[3], GL_TRUE);
  GLboolean edge = GL_TRUE;
  glGetBooleanv(GL_EDGE_FLAG, &edge);
  EXPECT_EQ(edge, GL_FALSE);
  // Restores the default mask and edge flag so later tests draw normally.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEdgeFlag(GL_TRUE);
}

TEST_F(PassThroughCalls, PointedToDataStaysInHostOrder) {
  // Room for the four integers of GL_VIEWPORT.
  uint32_t cell = th::guest().alloc(16);
  // Distinct values so a swapped or shifted slot would show.
  glViewport(1, 2, 30, 29);
  th::CommandWriter query;
  query.cmd(op::glGetIntegerv, {GL_VIEWPORT, cell});
  EXPECT_EQ(run(query), 0u);
  int32_t viewport[4];
  // GL writes the ints in host order; they are read back as they are, with no byte swap.
  std::memcpy(viewport, th::guest().host(cell), sizeof viewport);
  EXPECT_EQ(viewport[0], 1);
  EXPECT_EQ(viewport[1], 2);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 29);
  // Puts the fixture's own viewport back.
  glViewport(0, 0, kSize, kSize);

  float m[16];
  // Values from -3.0 to 4.5 in steps of 0.5, all exact in float, so exact equality holds.
  for (int i = 0; i < 16; ++i) m[i] = float(i) * 0.5f - 3.0f;
  uint32_t matrix = th::guest().place_bytes(m, sizeof m);
  reset_matrices();
  th::CommandWriter load;
  load.cmd(op::glLoadMatrixf, {matrix});
  run(load);
  GLfloat got[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, got);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], m[i]) << i;
  reset_matrices();
}

// A vector, matrix or result that GL would use during the call, at address 0
// or at one that does not resolve, skips the call; the buffer goes on.
TEST_F(PassThroughCalls, NullPointersSkipTheCallsThatWouldUseThem) {
  // Each address must make the handler skip the four pointer-using calls.
  for (uint32_t address : {0u, 0x00001000u, 0x50000000u}) {
    // Sets a known color and translation so a call that did run would visibly change them.
    glColor3f(0.25f, 0.25f, 0.25f);
    reset_matrices();
    glTranslatef(1, 2, 3);
    th::CommandWriter w;
    // The trailing glGenLists gives a nonzero result only if the handler kept going after the
    // skipped commands.
    w.cmd(op::glColor3fv, {address})
        .cmd(op::glLoadMatrixf, {address})
        .cmd(op::glGetIntegerv, {GL_VIEWPORT, address})
        .cmd(op::glRectfv, {address, address})
        .cmd(op::glGenLists, {1});
    uint32_t list = run(w);
    EXPECT_NE(list, 0u) << "the buffer went on after the skipped calls";
    // Deletes the generated list so each round starts the same.
    glDeleteLists(list, 1);
    GLfloat c[4], m[16];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_EQ(c[0], 0.25f) << std::hex << address;
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // m[12] is the x translation set by glTranslatef; a loaded matrix would have replaced it.
    EXPECT_EQ(m[12], 1.0f) << std::hex << address;
  }
  reset_matrices();
}

TEST_F(PassThroughCalls, PointerSettingCommandsRecordTheirAddress) {
  // address_index is where the address goes in args; pname is what glGetPointerv is asked for
  // afterwards.
  struct Case {
    const char* name;
    uint32_t opcode;
    std::vector<uint32_t> args;  // the address word is filled in
    size_t address_index;
    GLenum pname;
  };
  // Feedback and selection buffers of size 0: GL refuses a null one of any other size.
  const Case cases[] = {
      {"glVertexPointer", op::glVertexPointer, {3, GL_FLOAT, 0, 0}, 3, GL_VERTEX_ARRAY_POINTER},
      {"glNormalPointer", op::glNormalPointer, {GL_FLOAT, 0, 0}, 2, GL_NORMAL_ARRAY_POINTER},
      {"glColorPointer", op::glColorPointer, {4, GL_FLOAT, 0, 0}, 3, GL_COLOR_ARRAY_POINTER},
      {"glIndexPointer", op::glIndexPointer, {GL_FLOAT, 0, 0}, 2, GL_INDEX_ARRAY_POINTER},
      {"glTexCoordPointer", op::glTexCoordPointer, {2, GL_FLOAT, 0, 0}, 3, GL_TEXTURE_COORD_ARRAY_POINTER},
      {"glEdgeFlagPointer", op::glEdgeFlagPointer, {0, 0}, 1, GL_EDGE_FLAG_ARRAY_POINTER},
      {"glFeedbackBuffer", op::glFeedbackBuffer, {0, GL_2D, 0}, 2, GL_FEEDBACK_BUFFER_POINTER},
      {"glSelectBuffer", op::glSelectBuffer, {0, 0}, 1, GL_SELECTION_BUFFER_POINTER},
  };
  // One result cell, reseeded before each run.
  uint32_t cell = th::guest().alloc(4);
  for (const Case& c : cases) {
    // Each command runs once with a fresh backed address and once with 0, which must be recorded
    // and held as null.
    for (uint32_t address : {th::guest().alloc(64), 0u}) {
      std::vector<uint32_t> args = c.args;
      args[c.address_index] = address;
      th::CommandWriter w;
      // The header length counts the header word; the query follows in the same buffer, so it sees
      // the value just recorded.
      w.header(c.opcode, uint32_t(args.size() + 1)).words(args).cmd(op::glGetPointerv, {c.pname, cell});
      // A seed value that no recorded address here equals, so a skipped write shows.
      put_host_u32(cell, 0xAAAAAAAA);
      EXPECT_EQ(run(w), 0u);
      // The guest gets back its own guest address, not the host pointer GL holds.
      EXPECT_EQ(host_u32(cell), address) << c.name;
      GLvoid* pointer = reinterpret_cast<GLvoid*>(1);
      glGetPointerv(c.pname, &pointer);
      // GL itself holds the host translation of the address, or null for 0.
      EXPECT_EQ(pointer, address ? static_cast<GLvoid*>(th::guest().host(address)) : nullptr) << c.name;
    }
  }
}

TEST_F(PassThroughCalls, InterleavedArraysRecordFourSlots) {
  // Six 4-byte result cells, one per pointer name below.
  uint32_t index_array = th::guest().alloc(16), array = th::guest().alloc(256), cells = th::guest().alloc(24);
  th::CommandWriter w;
  // The index and edge-flag pointers are set first, so the test shows that glInterleavedArrays
  // leaves them alone.
  w.cmd(op::glIndexPointer, {GL_FLOAT, 0, index_array})
      .cmd(op::glEdgeFlagPointer, {0, 0})
      .cmd(op::glInterleavedArrays, {GL_T2F_C4F_N3F_V3F, 0, array});
  const GLenum pnames[] = {GL_VERTEX_ARRAY_POINTER, GL_NORMAL_ARRAY_POINTER,    GL_COLOR_ARRAY_POINTER,
                           GL_TEXTURE_COORD_ARRAY_POINTER, GL_INDEX_ARRAY_POINTER, GL_EDGE_FLAG_ARRAY_POINTER};
  // Slot i sits at cells + 4·i in the order of pnames.
  for (uint32_t i = 0; i < 6; ++i) w.cmd(op::glGetPointerv, {pnames[i], cells + 4 * i});
  EXPECT_EQ(run(w), 0u);
  // The same address for all four, whatever offsets the format gives GL.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(host_u32(cells + 4 * i), array) << i;
  // The index slot keeps its own address and the edge-flag slot keeps 0.
  EXPECT_EQ(host_u32(cells + 16), index_array);
  EXPECT_EQ(host_u32(cells + 20), 0u);
  // glInterleavedArrays enables these client arrays; they are switched off so later draws do not
  // read them.
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

TEST_F(PassThroughCalls, GetPointervWritesOnlyAWholeBackedCell) {
  th::CommandWriter set;
  // A selection buffer of 16 values at a backed address, so a nonzero pointer is recorded.
  set.cmd(op::glSelectBuffer, {16, th::guest().alloc(64)});
  run(set);
  EXPECT_NE(recorded_pointers[kSelectionBufferPointer], 0u);

  uint32_t cell = th::guest().alloc(4);
  put_host_u32(cell, 0xAAAAAAAA);
  th::CommandWriter other;
  // GL_VERTEX_ARRAY_SIZE is not a pointer name.
  other.cmd(op::glGetPointerv, {GL_VERTEX_ARRAY_SIZE, cell});
  run(other);
  EXPECT_EQ(host_u32(cell), 0u) << "any other name gives 0";

  // A cell that straddles two host blocks, or wraps the address space, is
  // not written at all; address 0 or an unbacked one neither.
  const uint32_t straddling = th::kSplitBase + th::kSplitSize - 2;
  // At 0xFFFFFFFE the second half of the cell would wrap to address 0.
  const uint32_t wrapping = 0xFFFFFFFE;
  for (uint32_t a : {straddling, wrapping, 0u, 0x00001000u}) {
    // Seeds whichever halves are backed, so any partial write is caught.
    if (th::guest().host(a)) {
      th::guest().put_u16(a, 0x5555);
      if (th::guest().host(a + 2)) th::guest().put_u16(a + 2, 0x5555);
    }
    th::CommandWriter w;
    w.cmd(op::glGetPointerv, {GL_SELECTION_BUFFER_POINTER, a});
    EXPECT_EQ(run(w), 0u);
    if (th::guest().host(a)) {
      EXPECT_EQ(th::guest().u16(a), 0x5555) << std::hex << a;
    }
    if (th::guest().host(a + 2)) {
      EXPECT_EQ(th::guest().u16(a + 2), 0x5555) << std::hex << a;
    }
  }

  // 0xFFFFFFFC ends exactly at the top of the address space without wrapping; the test expects it
  // to be backed and written.
  th::CommandWriter top;
  top.cmd(op::glGetPointerv, {GL_SELECTION_BUFFER_POINTER, 0xFFFFFFFC});
  run(top);
  EXPECT_EQ(host_u32(0xFFFFFFFC), recorded_pointers[kSelectionBufferPointer]);
}

// A feedback or selection buffer that memory does not back for its whole
// size leaves GL holding none of the guest's buffers, not even the one set
// before, which the program may have given up; glGetPointerv reports what GL
// holds. Where GL itself refuses the change (in feedback or selection mode,
// or for a negative size) it keeps the buffer it had, and so does the report.
TEST_F(PassThroughCalls, RefusedKeptBuffersLeaveGlNoGuestBuffer) {
  // mode is the render mode that uses the buffer, pname is the pointer query, and set appends the
  // command that sets the buffer.
  struct Kind {
    const char* name;
    GLenum mode;
    GLenum pname;
    void (*set)(th::CommandWriter& w, uint32_t values, uint32_t address);
  };
  const Kind kinds[] = {
      {"feedback", GL_FEEDBACK, GL_FEEDBACK_BUFFER_POINTER,
       [](th::CommandWriter& w, uint32_t values, uint32_t address) {
         w.cmd(op::glFeedbackBuffer, {values, GL_2D, address});
       }},
      {"selection", GL_SELECT, GL_SELECTION_BUFFER_POINTER,
       [](th::CommandWriter& w, uint32_t values, uint32_t address) { w.cmd(op::glSelectBuffer, {values, address}); }},
  };
  // One point with a name, in the middle of the viewport.
  auto draw_point = [](th::CommandWriter& w) {
    // A named point at the origin, so both feedback and selection produce output.
    w.cmd(op::glInitNames).cmd(op::glPushName, {7}).cmd(op::glBegin, {GL_POINTS});
    w.cmd(op::glVertex2f, {th::fbits(0), th::fbits(0)}).cmd(op::glEnd);
  };
  // 40 values take 160 bytes; starting at main_end - 156, the last 4 bytes lie past main memory,
  // so the buffer is not backed for its whole size.
  const uint32_t short_by_4 = th::guest().main_end() - 40 * 4 + 4;
  reset_matrices();
  for (const Kind& k : kinds) {
    // Variant 0 sets the short buffer while rendering. Variant 1 first enters the mode, where GL
    // refuses any change. Variant 2 passes 0xFFFFFFFF, which is -1 as a size.
    for (int variant = 0; variant < 3; ++variant) {
      // Resets guest memory so each round starts from fresh allocations.
      th::guest().reset();
      uint32_t old = th::guest().alloc(64 * 4), cell = th::guest().alloc(4);
      // The 0xCC fill tells whether GL later wrote into the old buffer.
      std::memset(th::guest().host(old), 0xCC, 64 * 4);
      th::CommandWriter w;
      k.set(w, 64, old);
      const char* what = "refused while rendering";
      if (variant == 1) {
        what = "refused in its own render mode";
        w.cmd(op::glRenderMode, {k.mode});
      }
      if (variant == 2) {
        what = "of negative size";
        // old + 64 is backed, so in this variant only the negative size decides the refusal.
        k.set(w, 0xFFFFFFFF, old + 64);
      } else {
        k.set(w, 40, short_by_4);
      }
      w.cmd(op::glGetPointerv, {k.pname, cell});
      // Variant 1 is already in the mode; the others enter it only after the second set.
      if (variant != 1) w.cmd(op::glRenderMode, {k.mode});
      draw_point(w);
      w.cmd(op::glRenderMode, {GL_RENDER});
      // glRenderMode(GL_RENDER) returns -1 when the buffer overflowed and otherwise the count it
      // wrote.
      int32_t returned = int32_t(run(w));
      // Drains the errors from the refused commands so later tests start clean.
      while (glGetError() != GL_NO_ERROR) {
      }

      GLvoid* held = nullptr;
      glGetPointerv(k.pname, &held);
      const uint8_t* old_bytes = th::guest().host(old);
      bool old_untouched = std::all_of(old_bytes, old_bytes + 64 * 4, [](uint8_t b) { return b == 0xCC; });
      // With the short buffer refused and the old one dropped, GL has no room for the point and
      // never touches the old memory.
      if (variant == 0) {
        EXPECT_EQ(host_u32(cell), 0u) << k.name << ", " << what;
        EXPECT_NE(held, static_cast<GLvoid*>(th::guest().host(old))) << k.name << ", " << what;
        EXPECT_EQ(returned, -1) << k.name << ", " << what << ": GL has no room for the point";
        EXPECT_TRUE(old_untouched) << k.name << ", " << what;
      } else {
        EXPECT_EQ(host_u32(cell), old) << k.name << ", " << what;
        EXPECT_EQ(held, static_cast<GLvoid*>(th::guest().host(old))) << k.name << ", " << what;
        EXPECT_GT(returned, 0) << k.name << ", " << what;
        EXPECT_FALSE(old_untouched) << k.name << ", " << what;
      }
    }
  }
}

TEST_F(PassThroughCalls, KeptResults) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    uint32_t result;
  };
  // A known starting state for the first case.
  glDisable(GL_BLEND);
  // run returns the last kept result. In the third case the glDisable after glIsEnabled does not
  // replace the 0 it returned. glEnable of 0x1234 raises GL_INVALID_ENUM. glGetString is expected
  // to give 0.
  const Case cases[] = {
      {"glIsEnabled of a disabled capability", {header_word(op::glIsEnabled, 2), GL_BLEND}, 0},
      {"glIsEnabled of an enabled one",
       {header_word(op::glEnable, 2), GL_BLEND, header_word(op::glIsEnabled, 2), GL_BLEND}, 1},
      {"a command without a result after it",
       {header_word(op::glIsEnabled, 2), GL_BLEND, header_word(op::glDisable, 2), GL_BLEND}, 0},
      {"glGetError", {header_word(op::glEnable, 2), 0x1234, header_word(op::glGetError, 1)}, GL_INVALID_ENUM},
      {"glGetString", {header_word(op::glGetString, 2), GL_VERSION}, 0},
      {"glIsList of no list", {header_word(op::glIsList, 2), 0x7FFFFF}, 0},
      {"glIsTexture of no texture", {header_word(op::glIsTexture, 2), 0x7FFFFF}, 0},
  };
  for (const Case& c : cases) {
    th::CommandWriter w;
    w.words(c.words);
    EXPECT_EQ(run(w), c.result) << c.what;
  }
  // The enable case leaves blending on; it is turned off again.
  glDisable(GL_BLEND);
}

TEST_F(PassThroughCalls, DisplayListsByTheNameTheBufferReturns) {
  th::CommandWriter gen;
  gen.cmd(op::glGenLists, {1});
  // The list name is the buffer's return value and is then used by the later buffers.
  uint32_t list = run(gen);
  ASSERT_NE(list, 0u);
  th::CommandWriter define;
  define.cmd(op::glNewList, {list, GL_COMPILE})
      .cmd(op::glColor3f, {th::fbits(0.5f), th::fbits(0.25f), th::fbits(1)})
      .cmd(op::glEndList)
      .cmd(op::glIsList, {list});
  // 1 is glIsList's kept result, given after the definition.
  EXPECT_EQ(run(define), 1u);
  // Resets the color so only calling the list can set green to 0.25.
  glColor3f(0, 0, 0);
  th::CommandWriter call;
  call.cmd(op::glCallList, {list});
  run(call);
  GLfloat c[4];
  glGetFloatv(GL_CURRENT_COLOR, c);
  EXPECT_EQ(c[1], 0.25f);
  th::CommandWriter del;
  del.cmd(op::glDeleteLists, {list, 1}).cmd(op::glIsList, {list});
  // After deletion the trailing glIsList returns 0.
  EXPECT_EQ(run(del), 0u);
}

TEST_F(PassThroughCalls, TexturesFromAndBackToEmulatedMemory) {
  // glGenTextures writes the name in host order into the cell, so host_u32 reads it.
  uint32_t name_cell = th::guest().alloc(4);
  th::CommandWriter gen;
  gen.cmd(op::glGenTextures, {1, name_cell});
  run(gen);
  uint32_t name = host_u32(name_cell);
  ASSERT_NE(name, 0u);

  // A 2x2 RGBA image is 16 bytes. Each row is 8 bytes, a multiple of 4, so unpack alignment adds
  // no padding.
  const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40};
  uint32_t image = th::guest().place_bytes(texels, sizeof texels);
  uint32_t back = th::guest().alloc(16);
  // One GLboolean result for the one texture.
  uint32_t residences = th::guest().alloc(4);
  th::CommandWriter w;
  w.cmd(op::glBindTexture, {GL_TEXTURE_2D, name})
      .cmd(op::glTexImage2D, {GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, image})
      .cmd(op::glGetTexImage, {GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back})
      .cmd(op::glAreTexturesResident, {1, name_cell, residences});
  // 1 is glAreTexturesResident's result, the last kept one.
  EXPECT_EQ(run(w), 1u);
  // glGetTexImage wrote into guest memory byte for byte what glTexImage2D read from it.
  EXPECT_EQ(std::memcmp(th::guest().host(back), texels, sizeof texels), 0);

  // Pixel address 0 defines the image without data.
  th::CommandWriter empty;
  // Size 4x8 with pixel address 0: only the dimensions are checked afterwards.
  empty.cmd(op::glTexImage2D, {GL_TEXTURE_2D, 0, GL_RGBA, 4, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0})
      .cmd(op::glIsTexture, {name});
  EXPECT_EQ(run(empty), 1u);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 8);

  th::CommandWriter del;
  // Unbinds before deleting, then glIsTexture must report 0.
  del.cmd(op::glBindTexture, {GL_TEXTURE_2D, 0}).cmd(op::glDeleteTextures, {1, name_cell}).cmd(op::glIsTexture, {name});
  EXPECT_EQ(run(del), 0u);
}

// glRenderMode's result, with the feedback buffer GL fills in emulated memory.
TEST_F(PassThroughCalls, FeedbackBufferAndRenderModeCount) {
  reset_matrices();
  glViewport(0, 0, kSize, kSize);
  // 64 bytes hold the 16 floats passed as the size.
  uint32_t buffer = th::guest().alloc(64);
  th::CommandWriter start;
  // Entering feedback from render mode returns 0.
  start.cmd(op::glFeedbackBuffer, {16, GL_2D, buffer}).cmd(op::glRenderMode, {GL_FEEDBACK});
  EXPECT_EQ(run(start), 0u);
  th::CommandWriter draw;
  draw.cmd(op::glBegin, {GL_POINTS})
      .cmd(op::glVertex2f, {th::fbits(0), th::fbits(0)})
      .cmd(op::glEnd)
      .cmd(op::glRenderMode, {GL_RENDER});
  // A GL_2D point gives 3 values: the token, x and y.
  EXPECT_EQ(run(draw), 3u);
  float values[3];
  std::memcpy(values, th::guest().host(buffer), sizeof values);
  EXPECT_EQ(values[0], float(GL_POINT_TOKEN));
  // Vertex (0, 0) with identity matrices maps to the middle of the kSize viewport.
  EXPECT_EQ(values[1], kSize / 2.0f);
  EXPECT_EQ(values[2], kSize / 2.0f);
}

TEST_F(PassThroughCalls, BitmapWithoutDataMovesTheRasterOnlyWhenEmpty) {
  reset_matrices();
  glViewport(0, 0, kSize, kSize);
  auto raster_x = [] {
    GLfloat p[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, p);
    return p[0];
  };
  struct Case {
    uint32_t width, height, address;
    float moved;
  };
  uint32_t bits = th::guest().alloc(8);
  // Cases: a 0x0 bitmap at 0 still moves by 5; an 8x8 bitmap at 0 or at an unbacked address is
  // skipped and does not move; at a backed address it draws and moves 5.
  for (Case c : {Case{0, 0, 0, 5}, Case{8, 8, 0, 0}, Case{8, 8, 0x00001000, 0}, Case{8, 8, bits, 5}}) {
    glRasterPos2f(0, 0);
    float before = raster_x();
    th::CommandWriter w;
    // The words are width, height, x and y origin, x and y move, and address; only x move is
    // nonzero, as float bits.
    w.cmd(op::glBitmap, {c.width, c.height, 0, 0, th::fbits(5), 0, c.address});
    EXPECT_EQ(run(w), 0u);
    EXPECT_EQ(raster_x() - before, c.moved) << c.width << "x" << c.height << " at " << c.address;
  }
}

TEST_F(PassThroughCalls, WindowBufferModesBecomeTheAttachmentWhileAFramebufferIsBound) {
  // The framebuffer functions are looked up by name as entry points, not linked directly.
  auto gen_framebuffers = gl_entry_point_as<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
  auto bind_framebuffer = gl_entry_point_as<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
  auto delete_framebuffers =
      gl_entry_point_as<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
  auto gen_renderbuffers = gl_entry_point_as<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
  auto bind_renderbuffer = gl_entry_point_as<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
  auto storage = gl_entry_point_as<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
  auto attach =
      gl_entry_point_as<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
  auto delete_renderbuffers =
      gl_entry_point_as<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
  ASSERT_TRUE(gen_framebuffers && bind_framebuffer && delete_framebuffers && gen_renderbuffers &&
              bind_renderbuffer && storage && attach && delete_renderbuffers);

  // Sends one mode command through the pass-through and returns the buffer's result.
  auto run_mode = [](uint32_t opcode, GLenum mode) {
    th::CommandWriter w;
    w.cmd(opcode, {mode});
    return run(w);
  };
  // No framebuffer: the window's buffers as named.
  run_mode(op::glDrawBuffer, GL_FRONT);
  EXPECT_EQ(get_integer(GL_DRAW_BUFFER), GL_FRONT);
  run_mode(op::glReadBuffer, GL_FRONT);
  EXPECT_EQ(get_integer(GL_READ_BUFFER), GL_FRONT);
  run_mode(op::glDrawBuffer, GL_BACK);
  run_mode(op::glReadBuffer, GL_BACK);
  EXPECT_EQ(get_integer(GL_DRAW_BUFFER), GL_BACK);
  EXPECT_EQ(get_integer(GL_READ_BUFFER), GL_BACK);
  EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));

  GLuint fbo = 0, rb = 0;
  gen_renderbuffers(1, &rb);
  bind_renderbuffer(GL_RENDERBUFFER, rb);
  // A 4x4 RGBA8 renderbuffer as colour attachment 0 makes the framebuffer usable for both draw and
  // read.
  storage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
  gen_framebuffers(1, &fbo);
  bind_framebuffer(GL_FRAMEBUFFER, fbo);
  attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);

  // Every window mode that names a left or front/back buffer is expected to become
  // GL_COLOR_ATTACHMENT0.
  const GLenum window_modes[] = {GL_FRONT_LEFT, GL_BACK_LEFT, GL_FRONT, GL_BACK, GL_LEFT, GL_FRONT_AND_BACK};
  for (GLenum mode : window_modes) {
    // Resets both to GL_NONE so a command that did not take effect would show.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    run_mode(op::glDrawBuffer, mode);
    run_mode(op::glReadBuffer, mode);
    EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR)) << std::hex << mode;
    EXPECT_EQ(get_integer(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0) << std::hex << mode;
    EXPECT_EQ(get_integer(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0) << std::hex << mode;
  }
  // Right-hand buffers are passed on as they are, which a framebuffer refuses.
  glDrawBuffer(GL_NONE);
  // GL_BACK_RIGHT is not translated; GL raises an error and keeps GL_NONE.
  run_mode(op::glDrawBuffer, GL_BACK_RIGHT);
  EXPECT_NE(::glGetError(), GLenum(GL_NO_ERROR));
  EXPECT_EQ(get_integer(GL_DRAW_BUFFER), GL_NONE);

  // Each command asks for its own binding.
  bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
  // Only the read binding is back to the window, so glReadBuffer passes GL_BACK through while
  // glDrawBuffer still maps it.
  run_mode(op::glReadBuffer, GL_BACK);
  run_mode(op::glDrawBuffer, GL_BACK);
  EXPECT_EQ(get_integer(GL_READ_BUFFER), GL_BACK);
  EXPECT_EQ(get_integer(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0);

  // Unbinds and deletes the objects and puts back the window's back buffers.
  bind_framebuffer(GL_FRAMEBUFFER, 0);
  delete_framebuffers(1, &fbo);
  delete_renderbuffers(1, &rb);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  // Drains any errors left by the calls above.
  while (::glGetError() != GL_NO_ERROR) {
  }
}

// Client arrays: GL keeps the pointer resolved when glVertexPointer ran and
// reads the host-order floats behind it at the draw.
TEST_F(PassThroughCalls, ClientArraysDrawFromEmulatedMemory) {
  reset_matrices();
  glViewport(0, 0, kSize, kSize);
  // Two floats per vertex; the quad covers all of clip space.
  const float quad[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  uint32_t vertices = th::guest().place_bytes(quad, sizeof quad);
  th::CommandWriter w;
  // The zero words are the float bits of 0.0.
  w.cmd(op::glClearColor, {0, 0, 0, 0})
      .cmd(op::glClear, {GL_COLOR_BUFFER_BIT})
      .cmd(op::glColor3f, {th::fbits(0), th::fbits(1), th::fbits(0)})
      .cmd(op::glVertexPointer, {2, GL_FLOAT, 0, vertices})
      .cmd(op::glEnableClientState, {GL_VERTEX_ARRAY})
      .cmd(op::glDrawArrays, {GL_QUADS, 0, 4})
      .cmd(op::glDisableClientState, {GL_VERTEX_ARRAY})
      .cmd(op::glFinish);
  EXPECT_EQ(run(w), 0u);
  // The mask drops the lowest byte and keeps the colour channels; only green is expected set, as
  // drawn from the guest's vertices.
  EXPECT_EQ(th::read_pixel_rgba(kSize / 2, kSize / 2) & 0xFFFFFF00u, 0x00FF0000u);
  EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

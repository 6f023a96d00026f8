// The state queries of the pass-through (glGetBooleanv, glGetIntegerv,
// glGetFloatv, glGetDoublev): every name of the library's table is one the
// legacy context answers with exactly the table's number of values, and is
// answered into memory that holds just that; a name outside the table (later
// GL, a driver's own, none at all) reaches no GL call and leaves the result
// memory alone, and the buffer goes on.
#include <algorithm>
#include <cstring>
#include <vector>
#include "commands/passthrough_state_values.h"
#include "gl_call_count.h"
#include "import_patch.h"
#include "passthrough_fixture.h"

namespace {

// How many values the driver writes for `pname`: the last value that
// differs from its fill in either of two runs with different fills.
int values_written(GLenum pname) {
  constexpr int kRoom = 64;
  int written = 0;
  for (GLint fill : {GLint(0x5A5A5A5A), GLint(0x25252525)}) {
    GLint out[kRoom];
    std::fill(out, out + kRoom, fill);
    glGetIntegerv(pname, out);
    for (int i = 0; i < kRoom; ++i)
      if (out[i] != fill) written = std::max(written, i + 1);
  }
  return written;
}

struct Query {
  const char* name;
  uint32_t opcode;
  uint32_t value_bytes;
  Watch watch;
  // The same query made directly, into host memory.
  void (*direct)(GLenum pname, void* out);
};

const Query kQueries[] = {
    {"glGetBooleanv", op::glGetBooleanv, 1, WATCH(glGetBooleanv),
     [](GLenum p, void* out) { glGetBooleanv(p, static_cast<GLboolean*>(out)); }},
    {"glGetIntegerv", op::glGetIntegerv, 4, WATCH(glGetIntegerv),
     [](GLenum p, void* out) { glGetIntegerv(p, static_cast<GLint*>(out)); }},
    {"glGetFloatv", op::glGetFloatv, 4, WATCH(glGetFloatv),
     [](GLenum p, void* out) { glGetFloatv(p, static_cast<GLfloat*>(out)); }},
    {"glGetDoublev", op::glGetDoublev, 8, WATCH(glGetDoublev),
     [](GLenum p, void* out) { glGetDoublev(p, static_cast<GLdouble*>(out)); }},
};

}  // namespace

class PassThroughStateQueries : public PassThroughTest {
 protected:
  // Runs one query of `pname` into `address`, followed by a command that
  // shows whether the buffer went on; the number of GL calls of the query.
  static int run_query(const Query& q, GLenum pname, uint32_t address, bool& went_on) {
    th::CommandWriter w;
    w.cmd(q.opcode, {pname, address}).cmd(op::glGenLists, {1});
    th::ImportPatch patch("opengl32.dll", q.watch.name, q.watch.hook);
    *q.watch.real = patch.original();
    *q.watch.calls = 0;
    uint32_t list = run(w);
    went_on = list != 0;
    if (list) glDeleteLists(list, 1);
    return *q.watch.calls;
  }
};

// The table is the driver's truth: a name it does not know, or a count
// smaller than what it writes, would let GL write past the guest's memory.
TEST_F(PassThroughStateQueries, TableNamesAreAnsweredWithTheirCount) {
  for (const StateValues& row : kStateValues) {
    while (glGetError() != GL_NO_ERROR) {
    }
    int written = values_written(row.pname);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << std::hex << "0x" << row.pname;
    EXPECT_EQ(written, row.count) << std::hex << "0x" << row.pname;
    EXPECT_EQ(state_value_count(row.pname), row.count);
  }
}

TEST_F(PassThroughStateQueries, KnownNamesFillExactlyTheirRoom) {
  // GL 1.1 state and the state of the extension commands.
  const GLenum known[] = {GL_VIEWPORT,         GL_MODELVIEW_MATRIX, GL_DEPTH_RANGE,
                          GL_LIGHT7,           GL_MAX_TEXTURE_UNITS, GL_ACTIVE_TEXTURE,
                          GL_CLIENT_ACTIVE_TEXTURE, GL_BLEND_EQUATION, GL_BLEND_SRC_RGB,
                          GL_BLEND_DST_ALPHA};
  for (const Query& q : kQueries) {
    for (GLenum pname : known) {
      th::guest().reset();
      uint32_t bytes = state_value_count(pname) * q.value_bytes;
      ASSERT_NE(bytes, 0u);
      uint32_t at = th::guest().main_end() - bytes;
      std::memset(th::guest().host(at), 0xCC, bytes);
      bool went_on = false;
      EXPECT_EQ(run_query(q, pname, at, went_on), 1) << q.name << std::hex << " 0x" << pname;
      EXPECT_TRUE(went_on);
      std::vector<uint8_t> expected(bytes);
      q.direct(pname, expected.data());
      EXPECT_EQ(std::memcmp(th::guest().host(at), expected.data(), bytes), 0)
          << q.name << std::hex << " 0x" << pname;
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
  }
}

TEST_F(PassThroughStateQueries, OtherNamesReachNoCallAndWriteNothing) {
  const GLenum unknown[] = {
      0x9599,                          // a device identifier of a later extension
      0x959A,                          // and its node mask
      0x7FFF,          0,          0xFFFFFFFF,
      GL_BLEND_COLOR,                  // later GL than the extension commands give
      GL_MAJOR_VERSION, GL_TRANSPOSE_MODELVIEW_MATRIX, GL_COMPRESSED_TEXTURE_FORMATS,
      GL_VERTEX_ARRAY_POINTER,         // pointers are glGetPointerv's
      GL_FEEDBACK_BUFFER_POINTER,
  };
  for (const Query& q : kQueries) {
    for (GLenum pname : unknown) {
      th::guest().reset();
      constexpr uint32_t kRoom = 4096;
      uint32_t at = th::guest().alloc(kRoom);
      std::memset(th::guest().host(at), 0xCC, kRoom);
      bool went_on = false;
      EXPECT_EQ(run_query(q, pname, at, went_on), 0) << q.name << std::hex << " 0x" << pname;
      EXPECT_TRUE(went_on) << q.name << std::hex << " 0x" << pname;
      const uint8_t* cell = th::guest().host(at);
      EXPECT_TRUE(std::all_of(cell, cell + kRoom, [](uint8_t b) { return b == 0xCC; }))
          << q.name << std::hex << " 0x" << pname;
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
  }
}

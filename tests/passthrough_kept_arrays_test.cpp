// Array pointers GL keeps and reads at later draws: every draw checks each
// array GL has enabled against the guest memory behind it, whatever set it
// up (a null or unbacked pointer, an array the stream cannot point anywhere,
// a pointer restored by glPopClientAttrib, a pointer call GL refused inside
// the client-array draw 0x9000). A draw that would read through null or past
// backed memory is skipped and the buffer goes on.
#include <cstring>
#include <string>
#include <vector>
#include "commands/passthrough.h"
#include "commands/passthrough_kept_arrays.h"
#include "import_patch.h"
#include "passthrough_fixture.h"

namespace {

int draw_calls = 0;
void* real_draw_arrays = nullptr;
void APIENTRY count_draw_arrays(GLenum mode, GLint first, GLsizei count) {
  ++draw_calls;
  reinterpret_cast<void(APIENTRY*)(GLenum, GLint, GLsizei)>(real_draw_arrays)(mode, first, count);
}
void* real_draw_elements = nullptr;
void APIENTRY count_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  ++draw_calls;
  reinterpret_cast<void(APIENTRY*)(GLenum, GLsizei, GLenum, const void*)>(real_draw_elements)(mode, count, type,
                                                                                            indices);
}
void* real_array_element = nullptr;
void APIENTRY count_array_element(GLint i) {
  ++draw_calls;
  reinterpret_cast<void(APIENTRY*)(GLint)>(real_array_element)(i);
}

// Counts the three draws while alive.
struct DrawWatch {
  th::ImportPatch arrays{"opengl32.dll", "glDrawArrays", reinterpret_cast<void*>(&count_draw_arrays)};
  th::ImportPatch elements{"opengl32.dll", "glDrawElements", reinterpret_cast<void*>(&count_draw_elements)};
  th::ImportPatch element{"opengl32.dll", "glArrayElement", reinterpret_cast<void*>(&count_array_element)};
  DrawWatch() {
    real_draw_arrays = arrays.original();
    real_draw_elements = elements.original();
    real_array_element = element.original();
    draw_calls = 0;
  }
};

uint32_t opcode_of(const char* name) {
  for (uint32_t i = 0; i < kPassThroughOpcodeCount; ++i)
    if (std::strcmp(pass_through_table[i].name, name) == 0) return i + 1;
  ADD_FAILURE() << "no opcode " << name;
  return 0;
}

th::CommandWriter& cmd(th::CommandWriter& w, const char* name, std::initializer_list<uint32_t> args = {}) {
  return w.cmd(opcode_of(name), args);
}

// The three draws, each of elements 0 to 3, then a command whose result
// shows that the buffer went on.
th::CommandWriter& draw_four(th::CommandWriter& w, uint32_t indices) {
  cmd(w, "glDrawArrays", {GL_POINTS, 0, 4});
  cmd(w, "glDrawElements", {GL_POINTS, 4, GL_UNSIGNED_INT, indices});
  cmd(w, "glArrayElement", {3});
  return cmd(w, "glGenLists", {1});
}

uint32_t place_indices() {
  const uint32_t indices[4] = {0, 1, 2, 3};
  return th::guest().place_bytes(indices, sizeof indices);
}

// A 0x9000 draw of `count` vertices of an array GL refuses for vertices:
// two unsigned bytes per element.
th::CommandWriter& client_array_draw(th::CommandWriter& w, uint32_t count) {
  uint32_t bytes = th::guest().alloc(64);
  w.header(kClientArrayDrawOpcode, 26).word(GL_POINTS).word(0).word(count).word(0).word(0);
  w.word(1).word(2).word(GL_UNSIGNED_BYTE).word(2).word(bytes);
  for (int i = 0; i < 15; ++i) w.word(0);
  return w;
}

void disable_arrays() {
  for (GLenum a : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY,
                   GL_EDGE_FLAG_ARRAY, GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY})
    glDisableClientState(a);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  while (glGetError() != GL_NO_ERROR) {
  }
}

}  // namespace

class PassThroughKeptArrays : public PassThroughTest {
 protected:
  void SetUp() override {
    PassThroughTest::SetUp();
    // GL's own state, changed behind the stream's back, is read afresh.
    client_arrays_changed();
    disable_arrays();
  }
  void TearDown() override {
    disable_arrays();
    PassThroughTest::TearDown();
  }
};

TEST_F(PassThroughKeptArrays, DrawsSkipArraysWithoutGuestMemoryBehindThem) {
  struct Case {
    const char* what;
    void (*set_up)(th::CommandWriter& w, uint32_t vertices);
    int draws;
  };
  const Case cases[] = {
      {"a vertex array of four elements",
       [](th::CommandWriter& w, uint32_t v) {
         cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, v});
         cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
       },
       3},
      {"a vertex array at address 0",
       [](th::CommandWriter& w, uint32_t) {
         cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, 0});
         cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
       },
       0},
      {"a vertex array at an unbacked address",
       [](th::CommandWriter& w, uint32_t) {
         cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, 0x50000000});
         cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
       },
       0},
      {"a vertex array of three elements",
       [](th::CommandWriter& w, uint32_t v) {
         cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, v + 8});
         cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
       },
       0},
      {"a normal array enabled without a pointer",
       [](th::CommandWriter& w, uint32_t v) {
         cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, v});
         cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
         cmd(w, "glEnableClientState", {GL_NORMAL_ARRAY});
       },
       0},
      {"a secondary colour array, which no command can point anywhere",
       [](th::CommandWriter& w, uint32_t v) {
         cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, v});
         cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
         cmd(w, "glEnableClientState", {GL_SECONDARY_COLOR_ARRAY});
       },
       0},
      {"an edge-flag array with a stride past the elements",
       [](th::CommandWriter& w, uint32_t v) {
         cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, v});
         cmd(w, "glEdgeFlagPointer", {32, v});
         cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
         cmd(w, "glEnableClientState", {GL_EDGE_FLAG_ARRAY});
       },
       0},
  };
  for (const Case& c : cases) {
    th::guest().reset();
    // Four vertices at the very end of backed memory: one more is unbacked.
    uint32_t vertices = th::guest().main_end() - 32;
    uint32_t indices = place_indices();
    th::CommandWriter w;
    c.set_up(w, vertices);
    draw_four(w, indices);
    DrawWatch watch;
    uint32_t list = run(w);
    EXPECT_NE(list, 0u) << c.what;
    glDeleteLists(list, 1);
    EXPECT_EQ(draw_calls, c.draws) << c.what;
    disable_arrays();
  }
}

// glPopClientAttrib hands GL back an earlier pointer: the draws check that one.
TEST_F(PassThroughKeptArrays, APointerRestoredByThePopIsTheOneChecked) {
  for (bool restored_is_long : {true, false}) {
    uint32_t end = th::guest().main_end();
    uint32_t four = end - 32, one = end - 8;
    th::CommandWriter w;
    cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, restored_is_long ? four : one});
    cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
    cmd(w, "glPushClientAttrib", {GL_CLIENT_VERTEX_ARRAY_BIT});
    cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, restored_is_long ? one : four});
    cmd(w, "glPopClientAttrib");
    draw_four(w, place_indices());
    DrawWatch watch;
    uint32_t list = run(w);
    glDeleteLists(list, 1);
    EXPECT_EQ(draw_calls, restored_is_long ? 3 : 0) << restored_is_long;
    disable_arrays();
  }
}

// GL refuses unsigned-byte vertices, so inside the client-array draw the
// context's own vertex array stays in force: the draw goes ahead only when
// that array has guest memory for every vertex drawn.
TEST_F(PassThroughKeptArrays, ClientArrayDrawWithARefusedPointerReadsOnlyGuestMemory) {
  struct Case {
    const char* what;
    uint32_t vertex_address;  // of the context's own array; 0: no pointer
    bool enable_secondary_colour;
    int draws;
  };
  uint32_t end = th::guest().main_end();
  const Case cases[] = {
      {"no pointer", 0, false, 0},
      {"a guest array of four vertices", end - 32, false, 1},
      {"a guest array of three vertices", end - 24, false, 0},
      {"a guest array and a secondary colour array without one", end - 32, true, 0},
  };
  for (const Case& c : cases) {
    th::CommandWriter w;
    cmd(w, "glVertexPointer", {2, GL_FLOAT, 0, c.vertex_address});
    cmd(w, "glEnableClientState", {GL_VERTEX_ARRAY});
    if (c.enable_secondary_colour) cmd(w, "glEnableClientState", {GL_SECONDARY_COLOR_ARRAY});
    client_array_draw(w, 4);
    cmd(w, "glGenLists", {1});
    DrawWatch watch;
    uint32_t list = run(w);
    EXPECT_NE(list, 0u) << c.what;
    glDeleteLists(list, 1);
    EXPECT_EQ(draw_calls, c.draws) << c.what;
    // The context's arrays are as the stream left them.
    GLvoid* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, c.vertex_address ? static_cast<GLvoid*>(th::guest().host(c.vertex_address)) : nullptr);
    disable_arrays();
  }
}

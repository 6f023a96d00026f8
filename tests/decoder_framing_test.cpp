// Framing of command buffers: lengths, word counts, opcode ranges, the
// result of the last command, and the traced error check. What the log says
// about it is checked through the DLL (decoder_log_test.cpp).
#include "passthrough_fixture.h"

using DecoderFraming = PassThroughTest;

namespace {

GLint stack_depth() {
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  return depth;
}

void reset_stack() {
  glMatrixMode(GL_MODELVIEW);
  while (stack_depth() > 1) glPopMatrix();
  glLoadIdentity();
}

}  // namespace

// glPushMatrix is a one-word command whose effect is easy to count.
TEST_F(DecoderFraming, LengthsBelowAWordReadNothingAndStrayBytesAreIgnored) {
  th::CommandWriter w;
  w.cmd(op::glPushMatrix).word(0xFFFFFFFF);  // the second word is never a command here
  for (uint32_t length = 0; length <= 7; ++length) {
    reset_stack();
    EXPECT_EQ(run(w, length), 0u) << length;
    EXPECT_EQ(stack_depth(), length >= 4 ? 2 : 1) << "length " << length;
  }
  reset_stack();
}

TEST_F(DecoderFraming, ResultIsTheLastCommands) {
  th::CommandWriter gen;
  gen.cmd(op::glGenLists, {1});
  uint32_t name = run(gen);
  EXPECT_NE(name, 0u);
  // Stray bytes after the last whole command do not change the result.
  uint32_t again = run(gen, gen.length() + 3);
  EXPECT_NE(again, 0u);
  EXPECT_NE(again, name);

  th::CommandWriter then_flush = gen;
  then_flush.cmd(op::glFlush);
  EXPECT_EQ(run(then_flush), 0u);

  th::CommandWriter del;
  del.cmd(op::glDeleteLists, {name, 1}).cmd(op::glDeleteLists, {again, 1});
  EXPECT_EQ(run(del), 0u);
}

TEST_F(DecoderFraming, CountZeroEndsTheBufferAfterEarlierCommands) {
  reset_stack();
  th::CommandWriter w;
  w.cmd(op::glPushMatrix).cmd(op::glGenLists, {1}).header(op::glPushMatrix, 0).cmd(op::glPushMatrix);
  EXPECT_EQ(run(w), 0u);
  EXPECT_EQ(stack_depth(), 2);  // the first command ran, nothing after the bad header
  reset_stack();

  th::CommandWriter zero_header;
  zero_header.word(0);
  EXPECT_EQ(run(zero_header), 0u);
}

TEST_F(DecoderFraming, ACommandMayEndExactlyAtTheBufferEndButNotAWordPast) {
  th::CommandWriter w;
  w.cmd(op::glPushMatrix).cmd(op::glColor3f, {th::fbits(0.25f), th::fbits(0.5f), th::fbits(0.75f)});
  struct Case {
    uint32_t length;
    bool second_runs;
  };
  for (Case c : {Case{20, true}, Case{23, true}, Case{16, false}, Case{19, false}}) {
    reset_stack();
    glColor3f(0, 0, 0);
    EXPECT_EQ(run(w, c.length), 0u);
    EXPECT_EQ(stack_depth(), 2) << "length " << c.length;
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[1], c.second_runs ? 0.5f : 0.0f) << "length " << c.length;
  }
  reset_stack();
}

// Every opcode outside the handled ranges, and every one its processor
// refuses, ends the buffer: what came before stays done, nothing after runs.
TEST_F(DecoderFraming, BadOpcodesEndTheBuffer) {
  const uint32_t bad[] = {0, 337, 0x7FFF, 0x8022, 0x8FFF, 0x9005, 0xFFFF};
  for (uint32_t opcode : bad) {
    reset_stack();
    th::CommandWriter w;
    w.cmd(op::glPushMatrix).cmd(opcode, {1, 2}).cmd(op::glPushMatrix).cmd(op::glGenLists, {1});
    EXPECT_EQ(run(w), 0u) << opcode;
    EXPECT_EQ(stack_depth(), 2) << "opcode " << opcode;
  }
  reset_stack();
}

TEST_F(DecoderFraming, PassThroughWordCountsAreExact) {
  for (uint32_t words : {3u, 5u, 1u, 2u}) {
    glColor3f(0, 0, 0);
    th::CommandWriter w;
    w.header(op::glColor3f, words);
    for (uint32_t i = 1; i < words; ++i) w.f32(1.0f);
    w.cmd(op::glColor3f, {th::fbits(1), th::fbits(1), th::fbits(1)});
    EXPECT_EQ(run(w), 0u);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 0.0f) << words << " words";
  }
}

// The decoder's own error check runs only in traced buffers, and not between
// a traced glBegin and the next glEnd. A checked error is taken from GL's
// queue; an unchecked one stays there for the test to see.
TEST_F(DecoderFraming, TracedBuffersCheckForErrorsOutsideBeginEnd) {
  th::CommandWriter bad_enable;
  bad_enable.cmd(op::glEnable, {0x1234});

  run(bad_enable);
  EXPECT_EQ(::glGetError(), GLenum(GL_INVALID_ENUM)) << "untraced: left in GL";

  trace_current_buffer = true;
  run(bad_enable);
  EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR)) << "traced: checked";

  inside_gl_begin = true;
  run(bad_enable);
  EXPECT_EQ(::glGetError(), GLenum(GL_INVALID_ENUM)) << "traced inside glBegin: not checked";

  // glGetString's error is checked like any other opcode's.
  inside_gl_begin = false;
  th::CommandWriter get_string;
  get_string.cmd(op::glEnable, {0x1234}).cmd(op::glGetString, {GL_VENDOR});
  EXPECT_EQ(run(get_string), 0u);
  EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(DecoderFraming, GlBeginFlagFollowsTracedBeginsAndAnyEnd) {
  th::CommandWriter begin, end, bad_enable;
  begin.cmd(op::glBegin, {GL_POINTS});
  end.cmd(op::glEnd);
  bad_enable.cmd(op::glEnable, {0x1234});

  run(begin);  // untraced: no change
  EXPECT_FALSE(inside_gl_begin);
  run(end);

  trace_current_buffer = true;
  run(begin);
  EXPECT_TRUE(inside_gl_begin);
  trace_current_buffer = false;
  run(begin);  // an untraced glBegin leaves it set
  EXPECT_TRUE(inside_gl_begin);
  run(end);  // any glEnd clears it
  EXPECT_FALSE(inside_gl_begin);
  while (::glGetError() != GL_NO_ERROR) {
  }

  trace_current_buffer = true;
  run(bad_enable);  // checked again
  EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));

  th::CommandWriter points;
  points.cmd(op::glBegin, {GL_POINTS}).cmd(op::glVertex2f, {0, 0}).cmd(op::glEnd);
  run(points);
  EXPECT_FALSE(inside_gl_begin);
  EXPECT_EQ(::glGetError(), GLenum(GL_NO_ERROR));
}

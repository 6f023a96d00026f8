// What the decoder writes to the log, through the library as the emulator
// loads it: trace lines and GL error lines of traced buffers, and the
// bad-command line that ends a buffer.
#include "common/gl.h"
#include "decoder_dll_fixture.h"

namespace {

using th::header_word;

using Lines = std::vector<std::string>;

}  // namespace

// Two contexts whose frame 0 is traced and one already past it: the trace
// frame is a process-wide setting, the frame counter is per context.
class DecoderLog : public CommandStreamSuite {
 protected:
  static void SetUpTestSuite() {
    open_library(64, 64);
    traced = create_context(32, 32, 2, "0");
    also_traced = create_context(32, 32, 2, "0");
    untraced = create_context(32, 32, 2, "0");
    lib.swap(untraced);
  }
  static void TearDownTestSuite() { close_library(); }

  void SetUp() override {
    CommandStreamSuite::SetUp();
    ASSERT_TRUE(traced && also_traced && untraced);
    // Whatever an earlier test left, no traced glBegin is pending now.
    th::CommandWriter w;
    w.cmd(op::glBegin, {GL_POINTS}).cmd(op::glEnd);
    execute(untraced, w);
    ASSERT_EQ(new_log_lines(), Lines{});
  }

  static Lines run(uint32_t id, const th::CommandWriter& w, uint32_t* result = nullptr) {
    size_t before = th::log_lines().size();
    uint32_t r = execute(id, w);
    if (result) *result = r;
    Lines lines = th::log_lines();
    return Lines(lines.begin() + long(before), lines.end());
  }

  static inline uint32_t traced = 0, also_traced = 0, untraced = 0;
};

TEST_F(DecoderLog, TraceLinesShowTheOpcodeAndUpToEightArgumentWordsInHex) {
  struct Case {
    std::vector<uint32_t> words;
    Lines lines;
  };
  const Case cases[] = {
      {{header_word(op::glViewport, 5), 0, 0, 640, 480}, {"GL 150: 0 0 280 1E0"}},
      // glMap2d with no control points: 14 argument words, the first 8 shown
      // (the call itself is skipped for want of points).
      {{header_word(op::glMap2d, 15), GL_MAP2_VERTEX_3, 0, 0, 0x3FF00000, 0, 3, 2, 0, 0, 0x3FF00000, 0, 6, 2, 0},
       {"GL A5: DB7 0 0 3FF00000 0 3 2 0"}},
      {{header_word(op::glGetString, 2), GL_VENDOR}, {"GL 76: 1F00"}},
      {{header_word(op::glColor4f, 5), 0x3F800000, 0xBF800000, 0, 0x7FFFFFFF}, {"GL 26: 3F800000 BF800000 0 7FFFFFFF"}},
  };
  for (const Case& c : cases) {
    th::CommandWriter w;
    w.words(c.words);
    EXPECT_EQ(run(traced, w), c.lines);
  }
}

TEST_F(DecoderLog, GlErrorsFollowTheTraceLineOfTheCommandThatRaisedThem) {
  struct Case {
    std::vector<uint32_t> words;
    Lines lines;
  };
  const Case cases[] = {
      {{header_word(op::glEnable, 2), 0x1234}, {"GL 49: 1234", "GL error 0x500 after opcode 73: 1234 0 0"}},
      {{header_word(op::glEnd, 1)}, {"GL 4B:", "GL error 0x502 after opcode 75: 0 0 0"}},
      {{header_word(op::glViewport, 5), 1, 2, 0xFFFFFFFF, 5},
       {"GL 150: 1 2 FFFFFFFF 5", "GL error 0x501 after opcode 336: 1 2 FFFFFFFF"}},
  };
  for (const Case& c : cases) {
    th::CommandWriter w;
    w.words(c.words);
    EXPECT_EQ(run(traced, w), c.lines);
  }
}

TEST_F(DecoderLog, BeginEndIsCheckedOnceAfterItsEnd) {
  th::CommandWriter w;
  w.cmd(op::glBegin, {GL_POINTS})
      .cmd(op::glEnable, {0x1234})  // not allowed here: GL_INVALID_OPERATION
      .cmd(op::glVertex2f, {0, 0})
      .cmd(op::glEnd);
  EXPECT_EQ(run(traced, w), (Lines{"GL 5: 0", "GL 49: 1234", "GL 139: 0 0", "GL 4B:",
                                   "GL error 0x502 after opcode 75: 0 0 0"}));
}

// The flag that silences the check is process-wide: a traced glBegin on one
// context silences the next context too, until any glEnd, traced or not.
TEST_F(DecoderLog, AnUntracedGlEndEndsTheSilenceOfATracedGlBegin) {
  th::CommandWriter begin, bad_enable, begin_end, end;
  begin.cmd(op::glBegin, {GL_POINTS});
  bad_enable.cmd(op::glEnable, {0x1234});
  begin_end.cmd(op::glBegin, {GL_POINTS}).cmd(op::glEnd);
  end.cmd(op::glEnd);

  EXPECT_EQ(run(traced, begin), Lines{"GL 5: 0"});
  EXPECT_EQ(run(also_traced, bad_enable), Lines{"GL 49: 1234"});
  EXPECT_EQ(run(untraced, begin_end), Lines{});
  // The error of the silenced command is still in GL and shows now.
  EXPECT_EQ(run(also_traced, bad_enable), (Lines{"GL 49: 1234", "GL error 0x500 after opcode 73: 1234 0 0"}));
  EXPECT_EQ(run(traced, end), Lines{"GL 4B:"});
}

TEST_F(DecoderLog, UntracedBuffersWriteNothing) {
  th::CommandWriter w;
  w.cmd(op::glViewport, {0, 0, 640, 480}).cmd(op::glEnable, {0x1234}).cmd(op::glEnd);
  EXPECT_EQ(run(untraced, w), Lines{});
}

TEST_F(DecoderLog, ExtensionCommandsAreTracedButNeverChecked) {
  th::CommandWriter w;
  w.cmd(kBlendEquationOpcode, {0x1234}).cmd(op::glGetError);
  uint32_t result = 0;
  EXPECT_EQ(run(traced, w, &result), (Lines{"GL 9003: 1234", "GL 67:"}));
  EXPECT_EQ(result, uint32_t(GL_INVALID_ENUM)) << "the extension's error was left for glGetError";
}

TEST_F(DecoderLog, BadCommandsEndTheBufferWithOneLine) {
  struct Case {
    std::vector<uint32_t> words;
    std::string line;
  };
  const Case cases[] = {
      {{0}, "Bad command: opcode 0, 0 words"},
      {{header_word(op::glGenLists, 2), 1, header_word(op::glEnable, 0), GL_BLEND}, "Bad command: opcode 73, 0 words"},
      {{header_word(337, 3), 1, 2}, "Bad command: opcode 337, 3 words"},
      {{header_word(0x7FFF, 1)}, "Bad command: opcode 32767, 1 words"},
      {{header_word(op::glColor3f, 5), 0, 0, 0, 0}, "Bad command: opcode 22, 5 words"},
      {{header_word(op::glColor3f, 3), 0, 0}, "Bad command: opcode 22, 3 words"},
      {{header_word(0x8022, 1)}, "Bad command: opcode 32802, 1 words"},
      {{header_word(0x9005, 2), 0}, "Bad command: opcode 36869, 2 words"},
      {{header_word(0xFFFF, 1)}, "Bad command: opcode 65535, 1 words"},
  };
  for (const Case& c : cases) {
    th::CommandWriter w;
    w.words(c.words).cmd(op::glGenLists, {1});
    uint32_t result = 1;
    EXPECT_EQ(run(untraced, w, &result), Lines{c.line});
    EXPECT_EQ(result, 0u) << c.line;
  }
  // A command one word longer than what is left of the buffer.
  th::CommandWriter past_end;
  past_end.cmd(op::glGenLists, {1}).header(op::glColor3f, 4).word(0).word(0);
  uint32_t result = 1;
  EXPECT_EQ(run(untraced, past_end, &result), Lines{"Bad command: opcode 22, 4 words"});
  EXPECT_EQ(result, 0u);

  // Shorter than a word: nothing read, nothing logged.
  th::CommandWriter zero;
  zero.word(0);
  for (uint32_t length = 0; length < 4; ++length) {
    size_t before = th::log_lines().size();
    EXPECT_EQ(lib.execute(untraced, zero.place(), length), 0u);
    EXPECT_EQ(th::log_lines().size(), before) << length;
  }
}

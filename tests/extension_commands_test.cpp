// The extension commands 0x9001 to 0x9004 and the framing of all five,
// driven directly on a legacy GL context of the test's own.
#include <gtest/gtest.h>
#include "commands/extensions.h"
#include "common/protocol.h"
#include "extension_support.h"
#include "legacy_gl_fixture.h"

namespace {

class ExtensionCommandTest : public LegacyGlSuite<64> {
 protected:
  void SetUp() override {
    LegacyGlSuite::SetUp();
    saved_ = extension_entry_points;
  }
  void TearDown() override { extension_entry_points = saved_; }

  // Runs one command with the result slot preset, which must come back 0.
  bool run(const std::vector<uint32_t>& words) {
    uint32_t result = 0xDEADBEEF;
    bool ok = execute_gl_extension_command(place_command(words), &result);
    EXPECT_EQ(result, 0u);
    return ok;
  }

  GLint integer(GLenum name) {
    GLint v = -1;
    glGetIntegerv(name, &v);
    return v;
  }

  ExtensionEntryPoints saved_;
};

TEST_F(ExtensionCommandTest, WordCountsAreExactAndUnknownOpcodesAreRefused) {
  struct Case {
    uint32_t opcode, words;
  };
  const Case cases[] = {{0x9000, 25}, {0x9000, 27}, {0x9001, 1}, {0x9001, 3}, {0x9002, 3},
                        {0x9002, 5},  {0x9003, 1},  {0x9003, 3}, {0x9004, 4}, {0x9004, 6},
                        {0x9005, 1},  {0x9005, 2},  {0x9005, 5}, {0xFFFF, 2}};
  for (const Case& c : cases) {
    // Every word after the header would be a valid unit, so a refusal is the count's doing.
    std::vector<uint32_t> words(c.words, GL_TEXTURE1);
    words[0] = th::header_word(c.opcode, c.words);
    EXPECT_FALSE(run(words)) << std::hex << c.opcode << " with " << std::dec << c.words << " words";
  }
  EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ExtensionCommandTest, WellFormedCommandsReachGl) {
  EXPECT_TRUE(run({th::header_word(kActiveTextureOpcode, 2), GL_TEXTURE1}));
  EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);

  // Coordinates for unit 0 while unit 1 is active: the unit comes from the command.
  EXPECT_TRUE(run({th::header_word(kMultiTexCoordOpcode, 4), GL_TEXTURE0, th::fbits(1.0f), th::fbits(2.0f)}));
  GLfloat coords[4] = {};
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
  EXPECT_EQ(std::vector<float>(coords, coords + 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_TRUE(run({th::header_word(kActiveTextureOpcode, 2), GL_TEXTURE0}));
  EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coords);
  EXPECT_EQ(std::vector<float>(coords, coords + 4), (std::vector<float>{1, 2, 0, 1}));

  EXPECT_TRUE(run({th::header_word(kBlendEquationOpcode, 2), GL_FUNC_SUBTRACT}));
  EXPECT_EQ(integer(GL_BLEND_EQUATION), GL_FUNC_SUBTRACT);
  EXPECT_TRUE(run({th::header_word(kBlendEquationOpcode, 2), GL_FUNC_ADD}));

  // Four different factors, so that any mix-up of their order shows.
  EXPECT_TRUE(run({th::header_word(kBlendFuncSeparateOpcode, 5), GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR,
                   GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
  EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_COLOR);
  EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_DST_COLOR);
  EXPECT_EQ(integer(GL_BLEND_SRC_ALPHA), GL_DST_ALPHA);
  EXPECT_EQ(integer(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_TRUE(run({th::header_word(kBlendFuncSeparateOpcode, 5), GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}));
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ExtensionCommandTest, OtherUnitsAreIgnoredWithoutFetching) {
  extension_entry_points = ExtensionEntryPoints{};
  for (uint32_t unit : {uint32_t(GL_TEXTURE2), 0u, uint32_t(GL_TEXTURE0 - 1)}) {
    EXPECT_TRUE(run({th::header_word(kActiveTextureOpcode, 2), unit}));
    EXPECT_TRUE(run({th::header_word(kMultiTexCoordOpcode, 4), unit, th::fbits(1.0f), th::fbits(2.0f)}));
  }
  // Nothing could have been called: the pointers were never fetched.
  EXPECT_FALSE(extension_entry_points.loaded);
  EXPECT_EQ(extension_entry_points.gl.active_texture, nullptr);
  EXPECT_EQ(extension_entry_points.gl.multi_tex_coord_2f, nullptr);
  EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(ExtensionCommandTest, EntryPointsAreFetchedOnceAtTheFirstNeed) {
  extension_entry_points = ExtensionEntryPoints{};
  EXPECT_TRUE(run({th::header_word(kBlendFuncSeparateOpcode, 5), GL_ONE, GL_ONE, GL_ONE, GL_ONE}));
  EXPECT_TRUE(extension_entry_points.loaded);
  EXPECT_NE(extension_entry_points.gl.active_texture, nullptr);
  EXPECT_NE(extension_entry_points.gl.client_active_texture, nullptr);
  EXPECT_NE(extension_entry_points.gl.multi_tex_coord_2f, nullptr);
  EXPECT_NE(extension_entry_points.gl.blend_equation, nullptr);
  EXPECT_NE(extension_entry_points.gl.blend_func_separate, nullptr);
  EXPECT_TRUE(run({th::header_word(kBlendFuncSeparateOpcode, 5), GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}));
  EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);

  // The first fetch without a current context finds nothing, and a missing
  // entry point is never asked for again: the command succeeds doing nothing.
  extension_entry_points = ExtensionEntryPoints{};
  wglMakeCurrent(nullptr, nullptr);
  EXPECT_TRUE(run({th::header_word(kBlendEquationOpcode, 2), GL_FUNC_SUBTRACT}));
  ASSERT_TRUE(th::make_legacy_gl_current(gl));
  EXPECT_TRUE(extension_entry_points.loaded);
  EXPECT_EQ(extension_entry_points.gl.blend_func_separate, nullptr);
  EXPECT_TRUE(run({th::header_word(kBlendFuncSeparateOpcode, 5), GL_ONE, GL_ONE, GL_ONE, GL_ONE}));
  EXPECT_TRUE(run({th::header_word(kBlendEquationOpcode, 2), GL_FUNC_SUBTRACT}));
  EXPECT_EQ(extension_entry_points.gl.blend_func_separate, nullptr);
  EXPECT_EQ(extension_entry_points.gl.blend_equation, nullptr);
  EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ZERO);
  EXPECT_EQ(integer(GL_BLEND_EQUATION), GL_FUNC_ADD);
}

}  // namespace

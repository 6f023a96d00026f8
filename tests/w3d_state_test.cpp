// The W3D state commands: table values reaching GL or the renderer, and
// operands past their table changing nothing.
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "w3d_processor_fixture.h"

namespace {

using W3dState = W3dProcessorTest;

// Reads n integers of one GL state value. The buffer has four spare slots, so a query that writes
// more values than asked for stays inside it. Each slot starts at -12345, so a slot GL left
// unwritten cannot pass for an expected value.
std::vector<int> gl_ints(GLenum pname, int n) {
  std::vector<GLint> v(size_t(n) + 4, -12345);
  glGetIntegerv(pname, v.data());
  return std::vector<int>(v.begin(), v.begin() + n);
}

// Float version of gl_ints, used for queries such as GL_COLOR_CLEAR_VALUE that return four values.
std::vector<float> gl_floats(GLenum pname, int n) {
  std::vector<GLfloat> v(size_t(n) + 4, -12345.0f);
  glGetFloatv(pname, v.data());
  return std::vector<float>(v.begin(), v.begin() + n);
}

// Passes a float as the 32-bit word the commands take, bit for bit, so values like NaN arrive
// unchanged.
uint32_t f(float v) { return th::fbits(v); }

}  // namespace

// Each case runs one command on fresh state and checks one GL query. A case with an operand past
// its table expects the value from before the command. For example, blend {16, 2} leaves
// GL_BLEND_SRC at the GL_ONE set below, and {2, 16} leaves the destination at GL_ZERO, so the
// in-range operand is not applied either. Colour mask {0x100, 1, 0x2FF, 0} gives {0, 1, 1, 0}
// because only each word's low byte counts. Stencil func 9 leaves even the reference at its
// default 0.
TEST_F(W3dState, TableValuesReachGl) {
  struct Case {
    uint32_t opcode;
    std::vector<uint32_t> args;
    GLenum query;
    std::vector<int> want;
  };
  const Case cases[] = {
      {kW3dBlendFunc, {7, 8}, GL_BLEND_SRC, {GL_SRC_ALPHA}},
      {kW3dBlendFunc, {7, 8}, GL_BLEND_DST, {GL_ONE_MINUS_SRC_ALPHA}},
      {kW3dBlendFunc, {0, 12}, GL_BLEND_SRC, {GL_ZERO}},
      {kW3dBlendFunc, {0, 12}, GL_BLEND_DST, {GL_CONSTANT_COLOR}},
      {kW3dBlendFunc, {16, 2}, GL_BLEND_SRC, {GL_ONE}},  // past the table: unchanged
      {kW3dBlendFunc, {2, 16}, GL_BLEND_DST, {GL_ZERO}},
      {kW3dDepthFunc, {3}, GL_DEPTH_FUNC, {GL_GEQUAL}},
      {kW3dDepthFunc, {7}, GL_DEPTH_FUNC, {GL_EQUAL}},
      {kW3dDepthFunc, {9}, GL_DEPTH_FUNC, {GL_LESS}},
      {kW3dDepthFunc, {0}, GL_DEPTH_FUNC, {GL_LESS}},  // 0 reaches GL, which keeps its function
      {kW3dLogicOp, {7}, GL_LOGIC_OP_MODE, {GL_XOR}},
      {kW3dLogicOp, {16}, GL_LOGIC_OP_MODE, {GL_SET}},
      {kW3dLogicOp, {17}, GL_LOGIC_OP_MODE, {GL_COPY}},
      {kW3dColorMask, {0x100, 1, 0x2FF, 0}, GL_COLOR_WRITEMASK, {0, 1, 1, 0}},
      {kW3dScissor, {1, 2, 30, 40}, GL_SCISSOR_BOX, {1, 2, 30, 40}},
      {kW3dStencilFunc, {8, 3, 0x0F}, GL_STENCIL_FUNC, {GL_NOTEQUAL}},
      {kW3dStencilFunc, {8, 3, 0x0F}, GL_STENCIL_REF, {3}},
      {kW3dStencilFunc, {8, 3, 0x0F}, GL_STENCIL_VALUE_MASK, {0x0F}},
      {kW3dStencilFunc, {3, 3, 0x0F}, GL_STENCIL_FUNC, {GL_LESS}},
      {kW3dStencilFunc, {9, 3, 0x0F}, GL_STENCIL_REF, {0}},
      {kW3dStencilOp, {0, 3, 6}, GL_STENCIL_FAIL, {GL_ZERO}},
      {kW3dStencilOp, {0, 3, 6}, GL_STENCIL_PASS_DEPTH_FAIL, {GL_REPLACE}},
      {kW3dStencilOp, {0, 3, 6}, GL_STENCIL_PASS_DEPTH_PASS, {GL_INVERT}},
      {kW3dStencilOp, {4, 5, 7}, GL_STENCIL_FAIL, {GL_KEEP}},  // any past the table: all unchanged
      {kW3dStencilMask, {0x0F}, GL_STENCIL_WRITEMASK, {0x0F}},
      {kW3dClearStencil, {0x12}, GL_STENCIL_CLEAR_VALUE, {0x12}},
  };
  for (const Case& c : cases) {
    fresh();  // GL's defaults, with these two besides
    // These are set explicitly so that every "unchanged" case compares against a known value
    // rather than whatever an earlier case left.
    glBlendFunc(GL_ONE, GL_ZERO);
    glLogicOp(GL_COPY);
    ASSERT_TRUE(run(c.opcode, c.args));
    EXPECT_EQ(gl_ints(c.query, int(c.want.size())), c.want)
        << std::hex << c.opcode << " query " << c.query;
  }
}

// Each size is tried after setting 7, so a command that did nothing would read back 7. Sizes of
// 0.5, -3 and NaN all come back as 1, while 2.5 and 1 pass through as given.
TEST_F(W3dState, PointSizeAndLineWidthBelowOneGiveOne) {
  const struct {
    float given, want;
  } cases[] = {{0.5f, 1}, {-3, 1}, {std::numeric_limits<float>::quiet_NaN(), 1}, {2.5f, 2.5f},
               {1, 1}};
  for (const auto& c : cases) {
    fresh();
    glPointSize(7);
    ASSERT_TRUE(run(kW3dPointSize, {f(c.given)}));
    EXPECT_EQ(gl_floats(GL_POINT_SIZE, 1)[0], c.want) << c.given;
    glLineWidth(7);
    ASSERT_TRUE(run(kW3dLineWidth, {f(c.given)}));
    EXPECT_EQ(gl_floats(GL_LINE_WIDTH, 1)[0], c.want) << c.given;
  }
}

// The clear colour word packs alpha in the top byte and red below it: 0x80FF0000 clears to r 255,
// a 128. GL keeps it as {1, 0, 0, 128/255}, and the later depth clear leaves this red alone.
TEST_F(W3dState, ClearsUseTheWordsColourAndKeepIt) {
  ASSERT_TRUE(run(kW3dClearColor, {0x80FF0000, 0, 0, 0}));
  rt::Rgba p = rt::pixel_at(5, 5);
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 0);
  EXPECT_EQ(p.b, 0);
  EXPECT_EQ(p.a, 128);
  std::vector<float> clear = gl_floats(GL_COLOR_CLEAR_VALUE, 4);
  EXPECT_EQ(clear, (std::vector<float>{1, 0, 0, 128 / 255.0f}));

  // The clear-depth command takes no operands and clears with the depth value GL already holds,
  // 0.25 here. Depth writes are switched on first because GL's clear honours the depth mask.
  glClearDepth(0.25);
  glDepthMask(GL_TRUE);
  ASSERT_TRUE(run(kW3dClearDepth, {}));
  EXPECT_NEAR(rt::depth_at(5, 5), 0.25f, 1e-6);
  EXPECT_EQ(rt::pixel_at(5, 5).r, 255);  // only depth cleared

  // Unlike clear depth, the stencil command carries its value, 0x37, and the buffer reads back
  // that value at once.
  ASSERT_TRUE(run(kW3dClearStencil, {0x37}));
  EXPECT_EQ(rt::stencil_at(5, 5), 0x37u);
}

// The colour mask takes the low byte of each word: 0x100 blocks red.
TEST_F(W3dState, ColourMaskByLowBytesBlocksDrawing) {
  ASSERT_TRUE(run(kW3dColorMask, {0x100, 1, 1, 1}));
  set_color_rgba(1, 1, 1, 1);
  // Drawing only queues vertices in the renderer's batch, so flush_batch is needed before the
  // pixel can be read.
  rt::draw_rect(0, 0, 16, 16);
  flush_batch();
  rt::Rgba p = rt::pixel_at(8, 8);
  EXPECT_EQ(p.r, 0);
  EXPECT_EQ(p.g, 255);
  EXPECT_EQ(p.b, 255);
  EXPECT_EQ(p.a, 255);
}

// Only the value 1 switches a capability on; 0, 2 and 3 all switch it off. A word with two state
// bits switches nothing, so depth test stays off. GL capabilities are checked through glIsEnabled,
// depth writes through GL's depth mask, and the texture, fog, alpha, chroma and shading flags
// through the renderer alone.
TEST_F(W3dState, SetStateSwitchesExactlyOneCapability) {
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateDepthTest, 1}));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateDepthTest, 2}));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateTexture | kW3dStateDepthTest, 1}));  // a combination switches nothing
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

  const struct {
    uint32_t bit;
    GLenum capability;
  } gl_kept[] = {{kW3dStateBlending, GL_BLEND},
                 {kW3dStateLogicOp, GL_COLOR_LOGIC_OP},
                 {kW3dStateStencilTest, GL_STENCIL_TEST},
                 {kW3dStateScissorTest, GL_SCISSOR_TEST}};
  for (const auto& c : gl_kept) {
    ASSERT_TRUE(run(kW3dSetState, {c.bit, 1}));
    EXPECT_TRUE(glIsEnabled(c.capability)) << std::hex << c.bit;
    ASSERT_TRUE(run(kW3dSetState, {c.bit, 0}));
    EXPECT_FALSE(glIsEnabled(c.capability)) << std::hex << c.bit;
  }

  ASSERT_TRUE(run(kW3dSetState, {kW3dStateDepthWrites, 0}));
  EXPECT_EQ(gl_ints(GL_DEPTH_WRITEMASK, 1)[0], GL_FALSE);
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateDepthWrites, 1}));
  EXPECT_EQ(gl_ints(GL_DEPTH_WRITEMASK, 1)[0], GL_TRUE);

  ASSERT_TRUE(run(kW3dSetState, {kW3dStateTexture, 1}));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateFog, 1}));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateAlphaTest, 1}));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateChromaTest, 1}));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateSmoothShading, 0}));
  EXPECT_TRUE(r().texturing);
  EXPECT_TRUE(r().fogging);
  EXPECT_TRUE(r().alpha_testing);
  EXPECT_TRUE(r().chroma_testing);
  EXPECT_FALSE(r().smooth_shading);
  // Switching the renderer-only flags leaves GL's depth test as it was.
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateSmoothShading, 1}));
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateChromaTest, 3}));
  EXPECT_TRUE(r().smooth_shading);
  EXPECT_FALSE(r().chroma_testing);
}

// Depth writes are GL's own state: the batch drawn before the mask changes
// lands in the depth buffer, the one after does not.
TEST_F(W3dState, DepthWriteSwitchDrawsThePendingBatchFirst) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  rt::draw_rect(0, 0, 8, 8, 0.0f);  // window depth 0.5, pending
  ASSERT_FALSE(r().batch.empty());
  // Turning depth writes off must first draw the queued rect while the mask still allows writes.
  // That rect leaves depth 0.5 at (4, 4), while the one drawn afterwards leaves the cleared 1.0 at
  // (14, 4).
  ASSERT_TRUE(run(kW3dSetState, {kW3dStateDepthWrites, 0}));
  EXPECT_TRUE(r().batch.empty());
  rt::draw_rect(10, 0, 18, 8, 0.0f);
  flush_batch();
  EXPECT_NEAR(rt::depth_at(4, 4), 0.5f, 1e-6);
  EXPECT_EQ(rt::depth_at(14, 4), 1.0f);
}

// Which commands draw the pending batch: every state, texture and span
// command that changes something, and none that an operand stops. Some
// have the dispatcher draw it, others draw it themselves once their
// operands are known; either way the batch is gone before GL changes.
TEST_F(W3dState, CommandsThatChangeStateDrawThePendingBatch) {
  struct Case {
    uint32_t opcode;
    std::vector<uint32_t> args;
    bool drawn;
  };
  // The cases that are not drawn are those an operand stops: a state word of unknown bits, an
  // operand past its table, delete of texture 0, a span of zero length, or a stencil block or
  // chroma mode out of range. The current colour only affects later vertices, so it never draws.
  const Case cases[] = {
      {kW3dInitShading, {}, true},
      {kW3dSetState, {kW3dStateDepthWrites, 1}, true},
      {kW3dSetState, {kW3dStateBlending, 1}, true},
      {kW3dSetState, {0x900, 1}, false},
      {kW3dBlendFunc, {7, 8}, true},
      {kW3dBlendFunc, {7, 16}, false},
      {kW3dAlphaFunc, {5, f(0.5f)}, true},
      {kW3dAlphaFunc, {9, f(0.5f)}, false},
      {kW3dFog, {5, f(1), f(3), f(0.125f), 0, 0, 0}, true},  // a mode past the table sets the rest
      {kW3dDepthFunc, {3}, true},
      {kW3dDepthFunc, {9}, false},
      {kW3dLogicOp, {7}, true},
      {kW3dLogicOp, {17}, false},
      {kW3dColorMask, {1, 1, 1, 1}, true},
      {kW3dCurrentColor, {f(1), f(1), f(1), f(1)}, false},
      {kW3dScissor, {0, 0, 64, 64}, true},
      {kW3dClearColor, {0, 0, 0, 0}, true},
      {kW3dClearDepth, {}, true},
      {kW3dCreateTexture, {6, 2, 2, 0, 0}, true},
      {kW3dDeleteTexture, {0x7777}, true},
      {kW3dDeleteTexture, {0}, false},
      {kW3dTextureFilter, {0, GL_LINEAR, GL_LINEAR}, true},
      {kW3dTextureEnv, {0, 0, 0, 0, 0, 0}, true},  // mode 0 still binds
      {kW3dTextureWrap, {0, 0, 0, 0, 0, 0, 0}, true},
      {kW3dUpdateTexture, {0, 6, 0, 0, 0, 0, 0, 0, 0}, true},
      {kW3dPointSize, {f(1)}, true},
      {kW3dLineWidth, {f(1)}, true},
      {kW3dReadDepthSpan, {0, 0, 1, 0}, true},
      {kW3dReadDepthSpan, {0, 0, 0, 0}, false},
      {kW3dWriteDepthSpan, {0, 0, 1, 0, 0}, true},
      {kW3dWriteDepthSpan, {0, 0, 0, 0, 0}, false},
      {kW3dStencilFunc, {8, 3, 0x0F}, true},
      {kW3dStencilFunc, {9, 3, 0x0F}, false},
      {kW3dStencilOp, {0, 3, 6}, true},
      {kW3dStencilOp, {0, 3, 7}, false},
      {kW3dStencilMask, {0xFF}, true},
      {kW3dClearStencil, {0}, true},
      {kW3dReadStencilSpan, {0, 0, 1, 0}, true},
      {kW3dReadStencilSpan, {0, 0, 65537, 0}, false},
      {kW3dWriteStencilBlock, {0, 0, 1, 1, 1, 0, 0}, true},
      {kW3dWriteStencilBlock, {0, 0, 1, 1, 3, 0, 0}, false},
      {kW3dChromaKey, {0, 0, 0, 1}, true},
      {kW3dChromaKey, {0, 0, 0, 4}, false},
  };
  // Each case queues a rect so the batch is non-empty, runs the command, and compares emptiness
  // with drawn. flush_batch then empties the batch so the next case starts from the same state.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    rt::draw_rect(0, 0, 4, 4);
    ASSERT_FALSE(r().batch.empty());
    ASSERT_TRUE(run(c.opcode, c.args)) << "case " << i;
    EXPECT_EQ(r().batch.empty(), c.drawn) << "case " << i << ", opcode " << std::hex << c.opcode;
    flush_batch();
  }
}

TEST_F(W3dState, RendererStateCommands) {
  // Alpha function 5 maps to GL_GREATER, and the reference 2.0 is stored clamped to 1.0. The calls
  // with 0 and 9 then leave both values as they were.
  ASSERT_TRUE(run(kW3dAlphaFunc, {5, f(2.0f)}));
  EXPECT_EQ(r().alpha_function, uint32_t(GL_GREATER));
  EXPECT_EQ(r().alpha_reference, 1.0f);
  ASSERT_TRUE(run(kW3dAlphaFunc, {0, f(0.5f)}));  // 0 reaches the renderer, which ignores it
  ASSERT_TRUE(run(kW3dAlphaFunc, {9, f(0.5f)}));
  EXPECT_EQ(r().alpha_function, uint32_t(GL_GREATER));
  EXPECT_EQ(r().alpha_reference, 1.0f);

  // Fog mode 1 maps to GL_LINEAR. The command carries only three colour words, so fog_color[3]
  // reads 0. A later mode of 3 gives GL_EXP2.
  ASSERT_TRUE(run(kW3dFog, {1, f(2), f(8), f(0.5f), f(0.25f), f(0.5f), f(0.75f)}));
  EXPECT_EQ(r().fog_mode, uint32_t(GL_LINEAR));
  EXPECT_EQ(r().fog_start, 2.0f);
  EXPECT_EQ(r().fog_end, 8.0f);
  EXPECT_EQ(r().fog_density, 0.5f);
  EXPECT_EQ(r().fog_color[0], 0.25f);
  EXPECT_EQ(r().fog_color[2], 0.75f);
  EXPECT_EQ(r().fog_color[3], 0.0f);
  // A mode past the table still sets the rest.
  ASSERT_TRUE(run(kW3dFog, {5, f(1), f(3), f(0.125f), f(0), f(0), f(0)}));
  EXPECT_EQ(r().fog_mode, uint32_t(GL_LINEAR));
  EXPECT_EQ(r().fog_end, 3.0f);
  EXPECT_EQ(r().fog_density, 0.125f);
  ASSERT_TRUE(run(kW3dFog, {3, f(1), f(3), f(0.125f), f(0), f(0), f(0)}));
  EXPECT_EQ(r().fog_mode, uint32_t(GL_EXP2));

  // The current colour waits for later vertices: the batch stays pending.
  rt::draw_rect(0, 0, 4, 4);
  // The current colour is stored unclamped, keeping 2 and -1. The six entries the rect queued stay
  // in the batch.
  ASSERT_TRUE(run(kW3dCurrentColor, {f(0.5f), f(0.25f), f(2), f(-1)}));
  EXPECT_EQ(r().batch.size(), 6u);
  EXPECT_EQ(r().current_color[0], 0.5f);
  EXPECT_EQ(r().current_color[2], 2.0f);
  EXPECT_EQ(r().current_color[3], -1.0f);
}

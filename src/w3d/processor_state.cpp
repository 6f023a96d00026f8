/*
 * Maps the W3D state commands onto GL and the renderer. Each command reads its operands from the
 * view and turns W3D numbers into GL enumerations through the tables. A number past a table makes
 * the command return with nothing changed. Where a lookup comes first, the pending batch is drawn
 * only once it succeeds, so a refused command leaves the batch pending.
 */
#include "w3d/processor_state.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "w3d/processor_tables.h"
#include "w3d/renderer.h"

namespace {

// What one state bit of 0x8004 switches. Capabilities that the shaders
// emulate and those GL keeps itself both go through the renderer, which
// knows which is which; only the depth write mask is GL's alone.
enum class StateAction { capability, shading, depth_writes, chroma_test };

// `capability` is used only by capability rows, and is 0 in the others.
struct StateBit {
  uint32_t bit;
  StateAction action;
  int32_t capability;
};

constexpr StateBit kStateBits[] = {
    {kW3dStateTexture, StateAction::capability, GL_TEXTURE_2D},
    {kW3dStateSmoothShading, StateAction::shading, 0},
    {kW3dStateDepthTest, StateAction::capability, GL_DEPTH_TEST},
    {kW3dStateDepthWrites, StateAction::depth_writes, 0},
    {kW3dStateBlending, StateAction::capability, GL_BLEND},
    {kW3dStateFog, StateAction::capability, GL_FOG},
    {kW3dStateLogicOp, StateAction::capability, GL_COLOR_LOGIC_OP},
    {kW3dStateStencilTest, StateAction::capability, GL_STENCIL_TEST},
    {kW3dStateAlphaTest, StateAction::capability, GL_ALPHA_TEST},
    {kW3dStateScissorTest, StateAction::capability, GL_SCISSOR_TEST},
    {kW3dStateChromaTest, StateAction::chroma_test, 0},
};

// The byte at `shift`, scaled to 0..1: 0x80 gives 128 / 255, about 0.502.
float channel(uint32_t color, int shift) { return float((color >> shift) & 0xFF) / 255.0f; }

}  // namespace

// 0.5 gives 1 and 3.0 stays 3.0; NaN makes the comparison false and so also gives 1.
float w3d_at_least_one(float size) { return 1.0f <= size ? size : 1.0f; }

// Exactly one bit, not a combination: anything else switches nothing.
void w3d_set_state(const CommandView& view, uint32_t*) {
  uint32_t which = view.word(W3dSetState::kState);
  // Only exactly 1 means on; 2 or any other value switches the state off.
  bool on = view.word(W3dSetState::kOn) == 1;
  for (const StateBit& row : kStateBits) {
    if (row.bit != which) continue;
    switch (row.action) {
      case StateAction::capability:
        if (on)
          renderer_enable(row.capability);
        else
          renderer_disable(row.capability);
        break;
      case StateAction::shading:
        renderer_shade_model(on ? GL_SMOOTH : GL_FLAT);
        break;
      case StateAction::depth_writes:
        // Pending vertices must be drawn under the old mask before GL's mask changes.
        flush_batch();
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        break;
      case StateAction::chroma_test:
        renderer_chroma_test(on);
        break;
    }
    // The first matching row ends the search.
    return;
  }
}

void w3d_blend_func(const CommandView& view, uint32_t*) {
  uint32_t source, destination;
  // Both factors must be known; numbers 0 and 1 both give GL_ZERO.
  if (!w3d_lookup(kW3dBlendFactors, view.word(W3dBlendFunc::kSource), source) ||
      !w3d_lookup(kW3dBlendFactors, view.word(W3dBlendFunc::kDestination), destination))
    return;
  flush_batch();
  glBlendFunc(source, destination);
}

void w3d_alpha_func(const CommandView& view, uint32_t*) {
  uint32_t function;
  if (!w3d_lookup(kW3dCompareFunctions, view.word(W3dAlphaFunc::kFunction), function)) return;
  renderer_alpha_func(function, view.f32(W3dAlphaFunc::kReference));
}

// Density, start, end and colour are set whatever the mode says.
void w3d_fog(const CommandView& view, uint32_t*) {
  renderer_fog_f(GL_FOG_DENSITY, view.f32(W3dFog::kDensity));
  renderer_fog_f(GL_FOG_START, view.f32(W3dFog::kStart));
  renderer_fog_f(GL_FOG_END, view.f32(W3dFog::kEnd));
  // The fog colour's alpha is always 0.
  const float color[4] = {view.f32(W3dFog::kRed), view.f32(W3dFog::kGreen), view.f32(W3dFog::kBlue), 0.0f};
  renderer_fog_fv(GL_FOG_COLOR, color);
  uint32_t mode;
  // Numbers 3 and 4 both give GL_EXP2. An unknown mode keeps the old mode, but the values above
  // are already set.
  if (w3d_lookup(kW3dFogModes, view.word(W3dFog::kMode), mode)) renderer_fog_i(GL_FOG_MODE, int32_t(mode));
}

void w3d_depth_func(const CommandView& view, uint32_t*) {
  uint32_t function;
  if (!w3d_lookup(kW3dCompareFunctions, view.word(W3dDepthFunc::kFunction), function)) return;
  flush_batch();
  glDepthFunc(function);
}

void w3d_logic_op(const CommandView& view, uint32_t*) {
  uint32_t operation;
  if (!w3d_lookup(kW3dLogicOps, view.word(W3dLogicOp::kOperation), operation)) return;
  flush_batch();
  glLogicOp(operation);
}

// Only the low byte of each word counts, so 0x100 blocks its channel.
void w3d_color_mask(const CommandView& view, uint32_t*) {
  glColorMask((view.word(W3dColorMask::kRed) & 0xFF) != 0, (view.word(W3dColorMask::kGreen) & 0xFF) != 0,
              (view.word(W3dColorMask::kBlue) & 0xFF) != 0, (view.word(W3dColorMask::kAlpha) & 0xFF) != 0);
}

// Reaches only vertices emitted later, so the batch stays pending.
void w3d_current_color(const CommandView& view, uint32_t*) {
  set_color_rgba(view.f32(W3dCurrentColor::kRed), view.f32(W3dCurrentColor::kGreen),
                 view.f32(W3dCurrentColor::kBlue), view.f32(W3dCurrentColor::kAlpha));
}

void w3d_scissor(const CommandView& view, uint32_t*) {
  // The words are taken as signed.
  glScissor(int32_t(view.word(W3dScissor::kX)), int32_t(view.word(W3dScissor::kY)),
            int32_t(view.word(W3dScissor::kWidth)), int32_t(view.word(W3dScissor::kHeight)));
}

// 0xAARRGGBB; the clear colour stays set after the clear.
void w3d_clear_color(const CommandView& view, uint32_t*) {
  uint32_t color = view.word(W3dClearColor::kColor);
  // Red is bits 16 to 23, green 8 to 15, blue 0 to 7 and alpha 24 to 31. 0x80FF0000 gives red 1,
  // green 0, blue 0 and alpha about 0.502.
  glClearColor(channel(color, 16), channel(color, 8), channel(color, 0), channel(color, 24));
  // GL limits the clear by the scissor test and colour mask in force.
  glClear(GL_COLOR_BUFFER_BIT);
}

void w3d_clear_depth(const CommandView&, uint32_t*) {
  // Clears to whatever clear depth GL holds; the command has no operand.
  glClear(GL_DEPTH_BUFFER_BIT);
}

void w3d_point_size(const CommandView& view, uint32_t*) {
  float size = w3d_at_least_one(view.f32(W3dPointSize::kSize));
  glPointSize(size);
}

void w3d_line_width(const CommandView& view, uint32_t*) {
  float width = w3d_at_least_one(view.f32(W3dLineWidth::kWidth));
  glLineWidth(width);
}

void w3d_stencil_func(const CommandView& view, uint32_t*) {
  uint32_t function;
  if (!w3d_lookup(kW3dStencilFunctions, view.word(W3dStencilFunc::kFunction), function)) return;
  flush_batch();
  // The reference is taken as signed, and the mask is passed as all 32 bits.
  glStencilFunc(function, int32_t(view.word(W3dStencilFunc::kReference)), view.word(W3dStencilFunc::kMask));
}

void w3d_stencil_op(const CommandView& view, uint32_t*) {
  uint32_t fail, depth_fail, pass;
  // All three operations must be known; numbers 0 and 2 both give GL_ZERO.
  if (!w3d_lookup(kW3dStencilOps, view.word(W3dStencilOp::kStencilFail), fail) ||
      !w3d_lookup(kW3dStencilOps, view.word(W3dStencilOp::kDepthFail), depth_fail) ||
      !w3d_lookup(kW3dStencilOps, view.word(W3dStencilOp::kPass), pass))
    return;
  flush_batch();
  glStencilOp(fail, depth_fail, pass);
}

void w3d_stencil_mask(const CommandView& view, uint32_t*) {
  glStencilMask(view.word(W3dStencilMask::kMask));
}

void w3d_clear_stencil(const CommandView& view, uint32_t*) {
  // The value stays GL's clear stencil after the clear.
  glClearStencil(int32_t(view.word(W3dClearStencil::kValue)));
  glClear(GL_STENCIL_BUFFER_BIT);
}

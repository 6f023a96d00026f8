// The W3D command table: one row per opcode, in opcode order, with the
// command's name, its word count (or record rule), its handler, whether the
// texture trace covers it and whether it draws the pending batch first.
// Adding a command is adding a row here and its operand words in
// common/protocol.h.
#pragma once
#include <cstdint>
#include "commands/command_view.h"
#include "common/protocol.h"
#include "w3d/processor_primitives.h"
#include "w3d/processor_spans.h"
#include "w3d/processor_state.h"
#include "w3d/processor_textures.h"

using W3dHandler = void (*)(const CommandView& view, uint32_t* result);

struct W3dCommand {
  uint16_t opcode;
  const char* name;
  // Exact word count, header included. For a command with vertex records:
  // the words before the first record, each record adding 16 more.
  uint16_t words;
  // The word holding the number of vertex records; 0 for commands without.
  uint8_t record_count_word;
  // Traced under VELLORAN_TRACE in every buffer, not only in a traced frame.
  bool texture_trace;
  // The dispatcher draws the pending batch before the handler runs.
  bool draws_batch_first;
  W3dHandler handler;
};

// What a row says besides its words and handler.
enum W3dRowFlag : uint8_t {
  kPlain = 0,
  kTextureTrace = 1,
  // The command changes state on every execution, whatever its operands, so
  // batched primitives must be drawn before it. Its handler adds no vertices:
  // the batch stays empty until the handler returns. A command that changes
  // state only for some operands (a number inside its table, one state bit,
  // a span count in range) draws the batch itself once it knows.
  kDrawsBatchFirst = 2,
};

#define VL_W3D_FIXED(opcode, handler, words, flags)                                     \
  W3dCommand {                                                                          \
    opcode, #handler, words::kWords, 0, ((flags)&kTextureTrace) != 0,                   \
        ((flags)&kDrawsBatchFirst) != 0, handler                                        \
  }
#define VL_W3D_RECORDS(opcode, handler, words) \
  W3dCommand { opcode, #handler, words::kFirstRecord, words::kRecordCount, false, false, handler }

inline constexpr W3dCommand kW3dCommands[] = {
    VL_W3D_FIXED(kW3dInitShading, w3d_init_shading, W3dInitShading, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dBegin, w3d_begin, W3dBegin, kPlain),
    VL_W3D_RECORDS(kW3dVertices, w3d_vertices, W3dVertices),
    VL_W3D_FIXED(kW3dEnd, w3d_end, W3dEnd, kPlain),
    VL_W3D_FIXED(kW3dSetState, w3d_set_state, W3dSetState, kPlain),
    VL_W3D_FIXED(kW3dBlendFunc, w3d_blend_func, W3dBlendFunc, kPlain),
    VL_W3D_FIXED(kW3dAlphaFunc, w3d_alpha_func, W3dAlphaFunc, kPlain),
    VL_W3D_FIXED(kW3dFog, w3d_fog, W3dFog, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dDepthFunc, w3d_depth_func, W3dDepthFunc, kPlain),
    VL_W3D_FIXED(kW3dLogicOp, w3d_logic_op, W3dLogicOp, kPlain),
    VL_W3D_FIXED(kW3dColorMask, w3d_color_mask, W3dColorMask, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dCurrentColor, w3d_current_color, W3dCurrentColor, kPlain),
    VL_W3D_FIXED(kW3dScissor, w3d_scissor, W3dScissor, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dClearColor, w3d_clear_color, W3dClearColor, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dClearDepth, w3d_clear_depth, W3dClearDepth, kDrawsBatchFirst),
    VL_W3D_RECORDS(kW3dPrimitive, w3d_primitive, W3dPrimitive),
    VL_W3D_FIXED(kW3dCreateTexture, w3d_create_texture, W3dCreateTexture, kTextureTrace | kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dDeleteTexture, w3d_delete_texture, W3dDeleteTexture, kTextureTrace),
    VL_W3D_FIXED(kW3dTextureFilter, w3d_texture_filter, W3dTextureFilter, kTextureTrace | kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dTextureEnv, w3d_texture_env, W3dTextureEnv, kTextureTrace | kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dTextureWrap, w3d_texture_wrap, W3dTextureWrap, kTextureTrace | kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dUpdateTexture, w3d_update_texture, W3dUpdateTexture, kTextureTrace | kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dDrawArrays, w3d_draw_arrays, W3dDrawArrays, kPlain),
    VL_W3D_FIXED(kW3dPointSize, w3d_point_size, W3dPointSize, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dLineWidth, w3d_line_width, W3dLineWidth, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dReadDepthSpan, w3d_read_depth_span, W3dReadDepthSpan, kPlain),
    VL_W3D_FIXED(kW3dWriteDepthSpan, w3d_write_depth_span, W3dWriteDepthSpan, kPlain),
    VL_W3D_FIXED(kW3dStencilFunc, w3d_stencil_func, W3dStencilFunc, kPlain),
    VL_W3D_FIXED(kW3dStencilOp, w3d_stencil_op, W3dStencilOp, kPlain),
    VL_W3D_FIXED(kW3dStencilMask, w3d_stencil_mask, W3dStencilMask, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dClearStencil, w3d_clear_stencil, W3dClearStencil, kDrawsBatchFirst),
    VL_W3D_FIXED(kW3dReadStencilSpan, w3d_read_stencil_span, W3dReadStencilSpan, kPlain),
    VL_W3D_FIXED(kW3dWriteStencilBlock, w3d_write_stencil_block, W3dWriteStencilBlock, kPlain),
    VL_W3D_FIXED(kW3dChromaKey, w3d_chroma_key, W3dChromaKey, kTextureTrace),
};

#undef VL_W3D_FIXED
#undef VL_W3D_RECORDS

// Row i is opcode 0x8000 + i, so an opcode finds its row by subtraction.
constexpr bool w3d_commands_in_opcode_order() {
  for (uint32_t i = 0; i < sizeof kW3dCommands / sizeof kW3dCommands[0]; ++i)
    if (kW3dCommands[i].opcode != kW3dFirstOpcode + i) return false;
  return true;
}
static_assert(sizeof kW3dCommands / sizeof kW3dCommands[0] == kW3dOpcodeCount, "one row per W3D opcode");
static_assert(w3d_commands_in_opcode_order(), "W3D rows in opcode order");

// The row of `opcode`, or null outside 0x8000..0x8021.
inline const W3dCommand* find_w3d_command(uint16_t opcode) {
  if (opcode < kW3dFirstOpcode || opcode > kW3dLastOpcode) return nullptr;
  return &kW3dCommands[opcode - kW3dFirstOpcode];
}

// Whether the command's word count is exactly its opcode's; the opcode must
// have a row. For the record-carrying commands only the record count word
// is read, and only once the command is long enough to hold it.
inline bool w3d_word_count_matches(const CommandView& view) {
  const W3dCommand& command = *find_w3d_command(view.opcode());
  if (command.record_count_word == 0) return view.word_count == command.words;
  if (view.word_count < command.words) return false;
  uint32_t records = view.word(command.record_count_word);
  if (records > kW3dMaxRecords) return false;
  return view.word_count == W3dRecord::kWords * records + command.words;
}

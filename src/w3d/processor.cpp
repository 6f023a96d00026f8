#include "w3d/processor.h"
#include "host/log.h"
#include "w3d/processor_primitives.h"
#include "w3d/processor_spans.h"
#include "w3d/processor_state.h"
#include "w3d/processor_tables.h"
#include "w3d/processor_textures.h"
#include "w3d/processor_trace.h"
#include "w3d/renderer.h"

bool trace_current_buffer = false;
bool trace_texture_commands = false;

namespace {

using W3dHandler = void (*)(const CommandView& view, uint32_t* result);

// Indexed by opcode - 0x8000, row for row with kW3dCommandSizes.
constexpr W3dHandler kW3dHandlers[] = {
    w3d_init_shading,      // 0x8000
    w3d_begin,             // 0x8001
    w3d_vertices,          // 0x8002
    w3d_end,               // 0x8003
    w3d_set_state,         // 0x8004
    w3d_blend_func,        // 0x8005
    w3d_alpha_func,        // 0x8006
    w3d_fog,               // 0x8007
    w3d_depth_func,        // 0x8008
    w3d_logic_op,          // 0x8009
    w3d_color_mask,        // 0x800A
    w3d_current_color,     // 0x800B
    w3d_scissor,           // 0x800C
    w3d_clear_color,       // 0x800D
    w3d_clear_depth,       // 0x800E
    w3d_primitive,         // 0x800F
    w3d_create_texture,    // 0x8010
    w3d_delete_texture,    // 0x8011
    w3d_texture_filter,    // 0x8012
    w3d_texture_env,       // 0x8013
    w3d_texture_wrap,      // 0x8014
    w3d_update_texture,    // 0x8015
    w3d_draw_arrays,       // 0x8016
    w3d_point_size,        // 0x8017
    w3d_line_width,        // 0x8018
    w3d_read_depth_span,   // 0x8019
    w3d_write_depth_span,  // 0x801A
    w3d_stencil_func,      // 0x801B
    w3d_stencil_op,        // 0x801C
    w3d_stencil_mask,      // 0x801D
    w3d_clear_stencil,     // 0x801E
    w3d_read_stencil_span, // 0x801F
    w3d_write_stencil_block, // 0x8020
    w3d_chroma_key,        // 0x8021
};
static_assert(sizeof kW3dHandlers / sizeof kW3dHandlers[0] ==
                  sizeof kW3dCommandSizes / sizeof kW3dCommandSizes[0],
              "one handler per W3D opcode");

// A refused command touches nothing: the word count is settled before any
// operand is read.
bool accepted(const CommandView& view) {
  if (!has_current_renderer()) return false;
  uint16_t opcode = view.opcode();
  if (opcode < kW3dFirstOpcode || opcode > kW3dLastOpcode) return false;
  return w3d_word_count_matches(view);
}

}  // namespace

bool execute_w3d_command(const CommandView& view, uint32_t* result) {
  *result = 0;
  bool executed = accepted(view);
  if (executed) kW3dHandlers[view.opcode() - kW3dFirstOpcode](view, result);
  if (w3d_command_traced(view.opcode()))
    write_log_line(format_w3d_trace_line(view, *result, executed).c_str());
  return executed;
}

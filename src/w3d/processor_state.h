// The W3D state commands: capabilities, blending, tests, masks, clears,
// point size and line width, and the current colour. GL's own state changes
// only with the pending batch drawn: by the dispatcher for the commands whose
// row in processor_commands.h says so, here, once the operands are known, for
// the commands that some operands stop.
#pragma once
#include <cstdint>
#include "commands/command_view.h"

void w3d_set_state(const CommandView& view, uint32_t* result);
void w3d_blend_func(const CommandView& view, uint32_t* result);
void w3d_alpha_func(const CommandView& view, uint32_t* result);
void w3d_fog(const CommandView& view, uint32_t* result);
void w3d_depth_func(const CommandView& view, uint32_t* result);
void w3d_logic_op(const CommandView& view, uint32_t* result);
void w3d_color_mask(const CommandView& view, uint32_t* result);
void w3d_current_color(const CommandView& view, uint32_t* result);
void w3d_scissor(const CommandView& view, uint32_t* result);
void w3d_clear_color(const CommandView& view, uint32_t* result);
void w3d_clear_depth(const CommandView& view, uint32_t* result);
void w3d_point_size(const CommandView& view, uint32_t* result);
void w3d_line_width(const CommandView& view, uint32_t* result);
void w3d_stencil_func(const CommandView& view, uint32_t* result);
void w3d_stencil_op(const CommandView& view, uint32_t* result);
void w3d_stencil_mask(const CommandView& view, uint32_t* result);
void w3d_clear_stencil(const CommandView& view, uint32_t* result);

// Point sizes and line widths below 1, and not-a-number, give 1.
float w3d_at_least_one(float size);

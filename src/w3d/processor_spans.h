// The W3D depth and stencil span commands: reads through glReadPixels,
// writes drawn as points by the renderer.
#pragma once
#include <cstdint>
#include "commands/command_view.h"

// Values per span read or write.
constexpr uint32_t kW3dMaxSpan = 65536;
// Elements per stencil block.
constexpr uint64_t kW3dMaxStencilBlock = 4194304;

void w3d_read_depth_span(const CommandView& view, uint32_t* result);
void w3d_write_depth_span(const CommandView& view, uint32_t* result);
void w3d_read_stencil_span(const CommandView& view, uint32_t* result);
void w3d_write_stencil_block(const CommandView& view, uint32_t* result);

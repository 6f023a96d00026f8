// The W3D commands that make primitives (0x8000 to 0x8003, 0x800F, 0x8016)
// and the vertex state that they share.
#pragma once
#include <cstdint>
#include "commands/command_view.h"
#include "common/protocol.h"

// The header of the latest begin, of any context: the vertex records that
// follow are converted under it.
struct VertexState {
  uint32_t flags;
  bool texture_enabled;
  float texture_width;
  float texture_height;
  float line_offset;  // 0.5 for line primitives, added to x and y
};

extern VertexState vertex_state;

// A draw of more vertices than this in one 0x8016 emits none of them: such a
// primitive would only exhaust memory.
constexpr uint32_t kW3dMaxDrawArraysVertices = 4194304;

// Words 1 to 6 of 0x8001 or 0x800F into vertex_state; binds the texture when
// asked and begins the primitive.
void w3d_begin_from_header(const CommandView& view);
// One 16-word vertex record starting at word `first_word`.
void w3d_emit_vertex_record(const CommandView& view, int32_t first_word);

void w3d_init_shading(const CommandView& view, uint32_t* result);
void w3d_begin(const CommandView& view, uint32_t* result);
void w3d_vertices(const CommandView& view, uint32_t* result);
void w3d_end(const CommandView& view, uint32_t* result);
void w3d_primitive(const CommandView& view, uint32_t* result);
void w3d_draw_arrays(const CommandView& view, uint32_t* result);

// What the W3D figures share: small triangles as vertex records, their
// encoding as 0x800F commands, and the benchmark's own program for the direct
// draws (the renderer's shader sources, linked anew, with its own vertex
// array and buffer).
#pragma once
#include <cstdint>
#include <random>
#include <vector>
#include "common/gl.h"
#include "common/protocol.h"
#include "test_host.h"
#include "w3d/renderer_state.h"

namespace bench {

// `count` vertices making triangles of about 4 pixels across, anywhere in a
// width x height window; each vertex has a colour and the texture coordinate
// (0, 0, 0, 1) that a renderer without texturing gives it.
std::vector<Vertex> small_triangles(std::mt19937& rng, uint32_t count, int width, int height);

// One 0x800F of the vertices with their colours (kW3dVertexColor only: no
// texture, no depth), exactly what the renderer turns back into `vertices`.
void encode_primitive(th::CommandWriter& writer, uint32_t gl_mode, const std::vector<Vertex>& vertices);

struct OwnProgram {
  GLuint program = 0;
  GLuint vertex_array = 0;
  GLuint vertex_buffer = 0;
};

// Needs the core context current and its renderer made. The uniforms get the
// values a new renderer uploads; the renderer's bindings are put back.
bool make_own_program(OwnProgram& own);
void free_own_program(OwnProgram& own);
GLint own_uniform(const OwnProgram& own, const char* name);
// Binds the program, vertex array and array buffer of one side.
void use_own_program(const OwnProgram& own);
void use_renderer_program();

}  // namespace bench

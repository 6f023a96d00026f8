/*
 * Builds the pieces the W3D benchmark shares: random small triangles, their encoding as 0x800F
 * primitive commands, and a second program that draws the same vertices directly. make_own_program
 * links the renderer's shader sources anew, gives the uniforms the renderer's starting values and
 * sets up a vertex array whose three attributes step through each Vertex in 16-byte slices, then
 * leaves the renderer's objects bound. use_own_program and use_renderer_program swap the program,
 * vertex array and array buffer between the two sides, so a direct draw is bracketed by them.
 * Every GL call goes through gl33_entry_points and needs the core context current.
 */
#include "w3d_bench_scene.h"
#include <cstdint>
#include "host/gl33.h"
#include "w3d/renderer_shaders.h"

namespace bench {

// Centres are drawn 4 pixels inside the window and corners sit at most 2 pixels from the centre,
// so every vertex stays on screen: at width 640 a centre lies in [4, 636] and its corners in [2,
// 638]. A count that is not a multiple of 3 leaves one or two trailing vertices around the last
// centre.
std::vector<Vertex> small_triangles(std::mt19937& rng, uint32_t count, int width, int height) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> across(4.0f, float(width) - 4.0f), down(4.0f, float(height) - 4.0f);
  const float corners[3][2] = {{0.0f, -2.0f}, {2.0f, 2.0f}, {-2.0f, 2.0f}};
  std::vector<Vertex> vertices(count);
  float cx = 0, cy = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Every third vertex starts a new triangle, so the three vertices of a triangle share one
    // centre.
    if (i % 3 == 0) {
      cx = across(rng);
      cy = down(rng);
    }
    Vertex& v = vertices[i];
    v.position[0] = cx + corners[i % 3][0];
    v.position[1] = cy + corners[i % 3][1];
    v.position[2] = 0.0f;
    v.position[3] = 1.0f;
    for (float& c : v.color) c = unit(rng);
    v.texcoord[0] = v.texcoord[1] = v.texcoord[2] = 0.0f;
    v.texcoord[3] = 1.0f;
  }
  return vertices;
}

// Each record written below is 16 words: x, y, a double taking two, w, u, v, an unused word, four
// colour floats and four zero words.
void encode_primitive(th::CommandWriter& writer, uint32_t gl_mode, const std::vector<Vertex>& vertices) {
  const uint32_t n = uint32_t(vertices.size());
  writer.header(kW3dPrimitive, W3dPrimitive::kFirstRecord + W3dRecord::kWords * n);
  // Mode, the vertex-format flag, four zero words, then the record count.
  writer.word(gl_mode).word(kW3dVertexColor).word(0).word(0).word(0).word(0).word(n);
  for (const Vertex& v : vertices) {
    writer.f32(v.position[0]).f32(v.position[1]).f64(0.0);
    writer.f32(1.0f).f32(0.0f).f32(0.0f).word(0);  // w, u, v, unused
    writer.f32(v.color[0]).f32(v.color[1]).f32(v.color[2]).f32(v.color[3]);
    writer.word(0).word(0).word(0).word(0);
  }
}

// On a failed link this returns false before anything is bound. modelView is read from
// current_renderer, which must exist.
bool make_own_program(OwnProgram& own) {
  const Gl33EntryPoints& gl = gl33_entry_points;
  own.program = link_program(kMainVertexSource, kMainFragmentSource);
  if (own.program == 0) return false;
  gl.glUseProgram(own.program);
  gl.glUniformMatrix4fv(own_uniform(own, "modelView"), 1, GL_FALSE, current_renderer->model_view);
  // What a new renderer uploads at its first draw.
  gl.glUniform1i(own_uniform(own, "smoothShading"), 1);
  gl.glUniform1i(own_uniform(own, "envMode"), 1);
  gl.glUniform1i(own_uniform(own, "fogMode"), 1);
  gl.glUniform3f(own_uniform(own, "fogParams"), 0.0f, 1.0f, 1.0f);
  gl.glUniform1i(own_uniform(own, "alphaFunction"), 7);
  gl.glUniform4f(own_uniform(own, "clampRange"), -1e30f, -1e30f, 1e30f, 1e30f);
  gl.glGenVertexArrays(1, &own.vertex_array);
  gl.glBindVertexArray(own.vertex_array);
  gl.glGenBuffers(1, &own.vertex_buffer);
  // The buffer is bound before the attribute pointers because glVertexAttribPointer records the
  // array buffer bound at the time of the call.
  gl.glBindBuffer(GL_ARRAY_BUFFER, own.vertex_buffer);
  // Attribute k reads four floats at byte offset 16 * k of each Vertex; the pointers land in
  // own.vertex_array because it is bound.
  for (GLuint attribute = 0; attribute < 3; ++attribute) {
    gl.glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, GLsizei(sizeof(Vertex)),
                             reinterpret_cast<const void*>(uintptr_t(attribute * 16)));
    gl.glEnableVertexAttribArray(attribute);
  }
  use_renderer_program();
  return true;
}

// Only nonzero names are deleted and the struct is reset to zeros, so a second call deletes
// nothing; the renderer's objects are bound again afterwards.
void free_own_program(OwnProgram& own) {
  const Gl33EntryPoints& gl = gl33_entry_points;
  if (own.vertex_buffer) gl.glDeleteBuffers(1, &own.vertex_buffer);
  if (own.vertex_array) gl.glDeleteVertexArrays(1, &own.vertex_array);
  if (own.program) gl.glDeleteProgram(own.program);
  own = OwnProgram();
  use_renderer_program();
}

// GL returns -1 for a name that is not an active uniform, and a glUniform call at location -1 is
// ignored.
GLint own_uniform(const OwnProgram& own, const char* name) {
  return gl33_entry_points.glGetUniformLocation(own.program, name);
}

void use_own_program(const OwnProgram& own) {
  const Gl33EntryPoints& gl = gl33_entry_points;
  gl.glUseProgram(own.program);
  gl.glBindVertexArray(own.vertex_array);
  gl.glBindBuffer(GL_ARRAY_BUFFER, own.vertex_buffer);
}

void use_renderer_program() {
  const Gl33EntryPoints& gl = gl33_entry_points;
  const Renderer& r = *current_renderer;
  gl.glUseProgram(r.main_program);
  gl.glBindVertexArray(r.vertex_array);
  gl.glBindBuffer(GL_ARRAY_BUFFER, r.vertex_buffer);
}

}  // namespace bench

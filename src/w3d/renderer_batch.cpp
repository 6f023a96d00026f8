// Building primitives, batching points, lines and triangles, and drawing
// with the main program after its uniforms are brought up to date.
#include <cstring>
#include <new>

#include "common/gl.h"
#include "host/gl33.h"
#include "w3d/renderer.h"
#include "w3d/renderer_state.h"

namespace {

// A batch is drawn as soon as it holds more than this many vertices
// (about 3 MB of vertex data per upload).
constexpr size_t kBatchLimit = 65535;

// Vertices per primitive of the batched modes; 0 = drawn at once.
uint32_t vertices_per_primitive(uint32_t mode) {
  switch (mode) {
    case GL_POINTS: return 1;
    case GL_LINES: return 2;
    case GL_TRIANGLES: return 3;
    default: return 0;
  }
}

// Draws with the main program, which create_renderer left in use together
// with the vertex array and buffer: no binding is needed.
void draw_with_uniforms(uint32_t mode, const Vertex* vertices, size_t count) {
  const Gl33EntryPoints& gl = gl33_entry_points;
  update_uniforms();
  gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * sizeof(Vertex)), vertices,
                  GL_STREAM_DRAW);
  glDrawArrays(mode, 0, GLsizei(count));
}

void emit(float x, float y, float z) {
  Renderer& r = *current_renderer;
  if (!r.in_primitive) return;
  try {
    // Filled in place: a vertex assembled on the stack and then copied in
    // stalls on store forwarding, once per vertex.
    Vertex& v = r.primitive_vertices.emplace_back();
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.position[3] = 1.0f;
    std::memcpy(v.color, r.current_color, sizeof v.color);
    std::memcpy(v.texcoord, r.current_texcoord, sizeof v.texcoord);
  } catch (const std::bad_alloc&) {
    // Out of memory: the vertex is lost, the primitive goes on.
  }
}

}  // namespace

void begin_primitive(uint32_t mode) {
  Renderer& r = *current_renderer;
  r.in_primitive = true;
  r.primitive_mode = mode;
  r.primitive_vertices.clear();  // keeps its storage
}

void emit_vertex_xy(float x, float y) { emit(x, y, 0.0f); }

void emit_vertex_xyz(float x, float y, float z) { emit(x, y, z); }

void end_primitive() {
  Renderer& r = *current_renderer;
  if (!r.in_primitive) return;
  r.in_primitive = false;
  const uint32_t mode = r.primitive_mode;
  const size_t count = r.primitive_vertices.size();
  const uint32_t per_primitive = vertices_per_primitive(mode);

  if (per_primitive == 0) {
    flush_batch();
    if (count != 0 && r.main_program != 0)
      draw_with_uniforms(mode, r.primitive_vertices.data(), count);
    return;
  }

  if (mode != r.batch_mode) flush_batch();
  r.batch_mode = mode;
  // Only whole primitives: an incomplete last one is dropped.
  const size_t whole = count - count % per_primitive;
  const Vertex* first = r.primitive_vertices.data();
  try {
    r.batch.insert(r.batch.end(), first, first + whole);
  } catch (const std::bad_alloc&) {
    // No room to grow: draw what is pending, then this primitive on its own.
    flush_batch();
    if (whole != 0 && r.main_program != 0) draw_with_uniforms(mode, first, whole);
    return;
  }
  if (r.batch.size() > kBatchLimit) flush_batch();
}

void flush_batch() {
  Renderer* r = current_renderer;
  if (!r || r->batch.empty()) return;
  if (r->main_program != 0) draw_with_uniforms(r->batch_mode, r->batch.data(), r->batch.size());
  r->batch.clear();  // keeps its storage for the next batch
}

namespace {

// Effective texturing: on, bound, with a record whose level 0 has an image.
TextureRecord* texturing_record(Renderer& r) {
  if (!r.texturing || r.bound_texture == 0) return nullptr;
  auto it = r.textures.find(r.bound_texture);
  return it != r.textures.end() && it->second.defined ? &it->second : nullptr;
}

// Builds the mipmap levels of the bound texture when its minification
// filter needs them and level 0 changed since they were last built.
void build_mipmaps_if_due(TextureRecord& t) {
  if (!t.mipmap_filter || t.mipmaps_valid) return;
  int32_t side = t.width > t.height ? t.width : t.height;
  GLint levels = 0;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
  gl33_entry_points.glGenerateMipmap(GL_TEXTURE_2D);
  t.mipmaps_valid = true;
}

TextureUniforms texture_uniforms(const Renderer& r, const TextureRecord* record) {
  TextureUniforms u = {{-1e30f, -1e30f, 1e30f, 1e30f}, 0, {0, 0, 0}, {0, 0, 0}};
  if (!record) return u;
  const TextureRecord& t = *record;
  // GL_CLAMP with nearest magnification stops at the outer texel centres,
  // so the border colour of GL_CLAMP_TO_BORDER never shows.
  if (t.clamp_s) {
    const bool centres = t.width > 0 && !t.mag_linear;
    u.clamp_range[0] = centres ? 0.5f / float(t.width) : 0.0f;
    u.clamp_range[2] = centres ? 1.0f - 0.5f / float(t.width) : 1.0f;
  }
  if (t.clamp_t) {
    const bool centres = t.height > 0 && !t.mag_linear;
    u.clamp_range[1] = centres ? 0.5f / float(t.height) : 0.0f;
    u.clamp_range[3] = centres ? 1.0f - 0.5f / float(t.height) : 1.0f;
  }
  if (r.chroma_testing && t.chroma_mode != 0) {
    u.chroma_mode = t.chroma_mode;
    for (int i = 0; i < 3; ++i) {
      u.chroma_lower[i] = float(t.chroma_lower[i]);
      u.chroma_upper[i] = float(t.chroma_upper[i]);
    }
  }
  return u;
}

void upload_texture_uniforms(Renderer& r, const TextureUniforms& u) {
  if (std::memcmp(&u, &r.texture_uniform_cache, sizeof u) == 0) return;
  const Gl33EntryPoints& gl = gl33_entry_points;
  const int32_t* loc = r.uniform_locations;
  gl.glUniform4f(loc[kUniformClampRange], u.clamp_range[0], u.clamp_range[1], u.clamp_range[2],
                 u.clamp_range[3]);
  gl.glUniform1i(loc[kUniformChromaMode], u.chroma_mode);
  gl.glUniform3f(loc[kUniformChromaLower], u.chroma_lower[0], u.chroma_lower[1], u.chroma_lower[2]);
  gl.glUniform3f(loc[kUniformChromaUpper], u.chroma_upper[0], u.chroma_upper[1], u.chroma_upper[2]);
  r.texture_uniform_cache = u;
}

// The uniforms of the renderer's own state, sent again after any change.
void upload_state_uniforms(Renderer& r, bool texturing) {
  if (!r.uniforms_dirty && texturing == r.uploaded_texturing) return;
  const Gl33EntryPoints& gl = gl33_entry_points;
  const int32_t* loc = r.uniform_locations;
  GLint env_mode = 3;
  if (r.env_mode == GL_REPLACE) env_mode = 0;
  else if (r.env_mode == GL_MODULATE) env_mode = 1;
  else if (r.env_mode == GL_DECAL) env_mode = 2;
  GLint fog_mode = 2;
  if (r.fog_mode == GL_LINEAR) fog_mode = 0;
  else if (r.fog_mode == GL_EXP) fog_mode = 1;
  gl.glUniform1i(loc[kUniformSmoothShading], r.smooth_shading ? 1 : 0);
  gl.glUniform1i(loc[kUniformTexturing], texturing ? 1 : 0);
  gl.glUniform1i(loc[kUniformEnvMode], env_mode);
  gl.glUniform4f(loc[kUniformEnvColor], r.env_color[0], r.env_color[1], r.env_color[2],
                 r.env_color[3]);
  gl.glUniform1i(loc[kUniformFogging], r.fogging ? 1 : 0);
  gl.glUniform1i(loc[kUniformFogMode], fog_mode);
  gl.glUniform3f(loc[kUniformFogParams], r.fog_start, r.fog_end, r.fog_density);
  gl.glUniform3f(loc[kUniformFogColor], r.fog_color[0], r.fog_color[1], r.fog_color[2]);
  gl.glUniform1i(loc[kUniformAlphaTesting], r.alpha_testing ? 1 : 0);
  gl.glUniform1i(loc[kUniformAlphaFunction], GLint(r.alpha_function - GL_NEVER));
  gl.glUniform1f(loc[kUniformAlphaReference], r.alpha_reference);
  r.uniforms_dirty = false;
  r.uploaded_texturing = texturing;
}

}  // namespace

void update_uniforms() {
  Renderer& r = *current_renderer;
  TextureRecord* record = texturing_record(r);
  if (record) build_mipmaps_if_due(*record);
  upload_texture_uniforms(r, texture_uniforms(r, record));
  upload_state_uniforms(r, record != nullptr);
}

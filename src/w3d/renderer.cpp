/*
 * Creates, destroys and switches the renderer record of a core context, and holds the setters that
 * mirror fixed-function state for the shaders. create_renderer links both programs, looks up the
 * main program's uniforms and loads a pixel-to-clip matrix into both. It then leaves the main
 * program, vertex array and buffer bound for good. State setters draw the pending batch first,
 * then change the record, and most mark the state uniforms dirty for the next draw. Capabilities
 * the shaders do not emulate go straight to GL.
 */
#include "w3d/renderer.h"

#include <new>

#include "common/gl.h"
#include "host/gl33.h"
#include "w3d/renderer_shaders.h"
#include "w3d/renderer_state.h"

// Null when no renderer is current; the setters here dereference it without a check, while
// flush_batch returns early on null.
Renderer* current_renderer = nullptr;

// Indexed by the kUniform constants, so the order must match them; a name the linker dropped gets
// location -1 from glGetUniformLocation.
const char* const kUniformNames[kUniformCount] = {
    "modelView",     "smoothShading", "texturing",      "envMode",
    "envColor",      "fogging",       "fogMode",        "fogParams",
    "fogColor",      "alphaTesting",  "alphaFunction",  "alphaReference",
    "clampRange",    "chromaMode",    "chromaLower",    "chromaUpper",
};

namespace {

// Headroom for a typical frame's batch so steady drawing never reallocates.
constexpr size_t kInitialBatchVertices = 4096;
constexpr size_t kInitialPrimitiveVertices = 1024;

float clamp01(float v) {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

// Truncation towards zero of a float that may be anything; false when the
// value has no 32-bit integer (NaN, out of range), which no table holds.
bool truncate_to_int(float v, int32_t* out) {
  // Written negated so that NaN, which fails every comparison, is refused too; 2147483648.0f is
  // exact, and every float below it in range fits int32_t.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
  *out = int32_t(v);
  return true;
}

bool is_fog_mode(int64_t v) { return v == GL_EXP || v == GL_EXP2 || v == GL_LINEAR; }

bool is_env_mode(int64_t v) {
  return v == GL_MODULATE || v == GL_DECAL || v == GL_REPLACE || v == GL_BLEND;
}

// The capabilities the shaders emulate; everything else goes to GL.
bool* emulated_capability(Renderer& r, int32_t capability) {
  switch (capability) {
    case GL_ALPHA_TEST: return &r.alpha_testing;
    case GL_TEXTURE_2D: return &r.texturing;
    case GL_FOG: return &r.fogging;
    default: return nullptr;
  }
}

// Flushes first so the new state reaches only vertices batched afterwards; an emulated capability
// just flips its flag and marks the uniforms dirty, with no GL call.
void set_capability(int32_t capability, bool on) {
  flush_batch();
  Renderer& r = *current_renderer;
  if (bool* field = emulated_capability(r, capability)) {
    *field = on;
    r.uniforms_dirty = true;
  } else if (on) {
    glEnable(GLenum(capability));
  } else {
    glDisable(GLenum(capability));
  }
}

// GL's initial fixed-function values: EXP fog with density 1 over 0 to 1, MODULATE, ALWAYS with
// reference 0, white colour and texcoord (0, 0, 0, 1); uniforms_dirty makes the first draw send
// every state uniform.
void set_defaults(Renderer& r) {
  r.texturing = false;
  r.fogging = false;
  r.alpha_testing = false;
  r.smooth_shading = true;
  r.alpha_function = GL_ALWAYS;
  r.alpha_reference = 0.0f;
  r.fog_mode = GL_EXP;
  r.fog_start = 0.0f;
  r.fog_end = 1.0f;
  r.fog_density = 1.0f;
  for (float& c : r.fog_color) c = 0.0f;
  r.env_mode = GL_MODULATE;
  for (float& c : r.env_color) c = 0.0f;
  r.chroma_testing = false;
  r.uniforms_dirty = true;
  r.uploaded_texturing = false;
  r.texture_uniform_cache = TextureUniforms();
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    r.current_color[i] = white[i];
    r.current_texcoord[i] = origin[i];
  }
  r.in_primitive = false;
  r.primitive_mode = 0;
  r.bound_texture = 0;
  r.batch_mode = GL_POINTS;
}

}  // namespace

Renderer* create_renderer(int32_t width, int32_t height) {
  Renderer* r = new (std::nothrow) Renderer();
  if (!r) return nullptr;
  // Made current before any GL work; on a failed link destroy_renderer frees it, leaves no
  // renderer current, and the caller gets null.
  current_renderer = r;
  const Gl33EntryPoints& gl = gl33_entry_points;

  // Both links are made so that every failure is logged.
  r->main_program = link_program(kMainVertexSource, kMainFragmentSource);
  r->depth_program = link_program(kDepthVertexSource, kDepthFragmentSource);
  if (r->main_program == 0 || r->depth_program == 0) {
    destroy_renderer(r);
    return nullptr;
  }

  for (int i = 0; i < kUniformCount; ++i)
    r->uniform_locations[i] = gl.glGetUniformLocation(r->main_program, kUniformNames[i]);

  // Pixels with the origin at the top left straight to clip space.
  const float w = float(width), h = float(height);
  // Column-major, so x' = 2x/w − 1 and y' = 1 − 2y/h, with z unchanged; for 640 × 480, pixel (0,
  // 0) maps to (−1, 1) and (640, 480) to (1, −1).
  const float matrix[16] = {2.0f / w, 0.0f, 0.0f, 0.0f,  0.0f, -2.0f / h, 0.0f, 0.0f,
                            0.0f,     0.0f, 1.0f, 0.0f,  -1.0f, 1.0f,     0.0f, 1.0f};
  for (int i = 0; i < 16; ++i) r->model_view[i] = matrix[i];

  // The depth program's location is not stored, so it gets the matrix only here; the main program
  // is left in use, which draw_with_uniforms relies on.
  gl.glUseProgram(r->depth_program);
  gl.glUniformMatrix4fv(gl.glGetUniformLocation(r->depth_program, "modelView"), 1, GL_FALSE,
                        r->model_view);
  gl.glUseProgram(r->main_program);
  gl.glUniformMatrix4fv(r->uniform_locations[kUniformModelView], 1, GL_FALSE, r->model_view);

  // Bound once for the GL context's whole life: no draw binds anything.
  gl.glGenVertexArrays(1, &r->vertex_array);
  gl.glBindVertexArray(r->vertex_array);
  gl.glGenBuffers(1, &r->vertex_buffer);
  gl.glBindBuffer(GL_ARRAY_BUFFER, r->vertex_buffer);
  // Attributes 0, 1 and 2 each read four floats at offsets 0, 16 and 32 of every Vertex, with
  // sizeof(Vertex) as the stride.
  for (GLuint attribute = 0; attribute < 3; ++attribute) {
    gl.glVertexAttribPointer(attribute, 4, GL_FLOAT, GL_FALSE, GLsizei(sizeof(Vertex)),
                             reinterpret_cast<const void*>(uintptr_t(attribute * 16)));
  }
  for (GLuint attribute = 0; attribute < 3; ++attribute) gl.glEnableVertexAttribArray(attribute);

  set_defaults(*r);
  try {
    r->batch.reserve(kInitialBatchVertices);
    r->primitive_vertices.reserve(kInitialPrimitiveVertices);
  } catch (const std::bad_alloc&) {
    // The lists grow on demand all the same.
  }
  return r;
}

// Makes the renderer current for its own teardown, then leaves none current, whatever was current
// before; a null argument only clears current_renderer. GL names still 0 were never created and
// are skipped.
void destroy_renderer(Renderer* renderer) {
  current_renderer = renderer;
  if (renderer) {
    const Gl33EntryPoints& gl = gl33_entry_points;
    if (renderer->vertex_buffer != 0) gl.glDeleteBuffers(1, &renderer->vertex_buffer);
    if (renderer->vertex_array != 0) gl.glDeleteVertexArrays(1, &renderer->vertex_array);
    if (renderer->main_program != 0) gl.glDeleteProgram(renderer->main_program);
    if (renderer->depth_program != 0) gl.glDeleteProgram(renderer->depth_program);
    // The pending batch is dropped; texture objects go with the GL context.
    delete renderer;
  }
  current_renderer = nullptr;
}

void discard_renderer(Renderer* renderer) {
  delete renderer;
  current_renderer = nullptr;
}

void set_current_renderer(Renderer* renderer) { current_renderer = renderer; }

bool has_current_renderer() { return current_renderer != nullptr; }

// ---------------------------------------------------------------------------
// Current colour and texture coordinate: they reach only later vertices, so
// the batch stays as it is.

void set_color_rgba(float r, float g, float b, float a) {
  float* c = current_renderer->current_color;
  c[0] = r;
  c[1] = g;
  c[2] = b;
  c[3] = a;
}

void set_color_rgb(float r, float g, float b) { set_color_rgba(r, g, b, 1.0f); }

// Only the low byte counts: 0x1FF gives 255 / 255 = 1.0, and 0x80 about 0.502.
static float byte_to_unit(uint32_t v) { return float(v & 0xFFu) / 255.0f; }

void set_color_rgba_bytes(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  set_color_rgba(byte_to_unit(r), byte_to_unit(g), byte_to_unit(b), byte_to_unit(a));
}

void set_color_rgb_bytes(uint32_t r, uint32_t g, uint32_t b) {
  set_color_rgba(byte_to_unit(r), byte_to_unit(g), byte_to_unit(b), 1.0f);
}

void set_texcoord_strq(float s, float t, float r, float q) {
  float* c = current_renderer->current_texcoord;
  c[0] = s;
  c[1] = t;
  c[2] = r;
  c[3] = q;
}

void set_texcoord_st(float s, float t) { set_texcoord_strq(s, t, 0.0f, 1.0f); }

// ---------------------------------------------------------------------------
// State setters: each draws the pending batch first, whatever it goes on to
// do, so that no batch mixes two states.

void renderer_enable(int32_t capability) { set_capability(capability, true); }

void renderer_disable(int32_t capability) { set_capability(capability, false); }

void renderer_shade_model(int32_t mode) {
  flush_batch();
  Renderer& r = *current_renderer;
  // Any mode but GL_FLAT, unknown values included, counts as smooth.
  r.smooth_shading = mode != GL_FLAT;
  r.uniforms_dirty = true;
}

void renderer_alpha_func(uint32_t function, float reference) {
  flush_batch();
  // GL_NEVER to GL_ALWAYS are eight consecutive enums, so one range check refuses anything else.
  // The upload later sends function − GL_NEVER, 0 to 7.
  if (function < GL_NEVER || function > GL_ALWAYS) return;
  Renderer& r = *current_renderer;
  r.alpha_function = function;
  r.alpha_reference = clamp01(reference);
  r.uniforms_dirty = true;
}

void renderer_fog_f(uint32_t pname, float value) {
  flush_batch();
  Renderer& r = *current_renderer;
  switch (pname) {
    case GL_FOG_DENSITY:
      // A negative density is ignored, yet uniforms_dirty is still set below; start and end take
      // any value.
      if (value >= 0.0f) r.fog_density = value;
      break;
    case GL_FOG_START:
      r.fog_start = value;
      break;
    case GL_FOG_END:
      r.fog_end = value;
      break;
    case GL_FOG_MODE: {
      int32_t mode;
      // The mode arrives as a float: 2048.0 and 2048.7 both truncate to GL_EXP, while NaN or huge
      // values are refused.
      if (truncate_to_int(value, &mode) && is_fog_mode(mode)) r.fog_mode = uint32_t(mode);
      break;
    }
    default:
      break;
  }
  r.uniforms_dirty = true;
}

void renderer_fog_i(int32_t pname, int32_t value) {
  // Only GL_FOG_MODE keeps the integer; every other name takes the float path, so GL_FOG_START
  // with 10 becomes 10.0f.
  if (pname != GL_FOG_MODE) {
    renderer_fog_f(uint32_t(pname), float(value));
    return;
  }
  flush_batch();
  Renderer& r = *current_renderer;
  if (is_fog_mode(value)) r.fog_mode = uint32_t(value);
  r.uniforms_dirty = true;
}

void renderer_fog_fv(int32_t pname, const float* values) {
  // values must hold four floats for GL_FOG_COLOR and at least one otherwise; the colour's alpha
  // is stored, but the upload sends only three components.
  if (pname != GL_FOG_COLOR) {
    renderer_fog_f(uint32_t(pname), values[0]);
    return;
  }
  flush_batch();
  Renderer& r = *current_renderer;
  for (int i = 0; i < 4; ++i) r.fog_color[i] = clamp01(values[i]);
  r.uniforms_dirty = true;
}

void renderer_tex_env_i(int32_t target, int32_t pname, uint32_t value) {
  flush_batch();
  if (target != GL_TEXTURE_ENV || pname != GL_TEXTURE_ENV_MODE) return;
  Renderer& r = *current_renderer;
  // An unknown mode leaves env_mode unchanged but still marks the uniforms dirty.
  if (is_env_mode(value)) r.env_mode = value;
  r.uniforms_dirty = true;
}

void renderer_tex_env_fv(int32_t target, int32_t pname, const float* values) {
  flush_batch();
  if (target != GL_TEXTURE_ENV) return;
  Renderer& r = *current_renderer;
  // Other names flush but change nothing and leave uniforms_dirty as it was.
  if (pname == GL_TEXTURE_ENV_MODE) {
    int32_t mode;
    if (truncate_to_int(values[0], &mode) && is_env_mode(mode)) r.env_mode = uint32_t(mode);
    r.uniforms_dirty = true;
  } else if (pname == GL_TEXTURE_ENV_COLOR) {
    for (int i = 0; i < 4; ++i) r.env_color[i] = clamp01(values[i]);
    r.uniforms_dirty = true;
  }
}

// The chroma-key uniforms are per-texture values, compared at every draw, so
// this does not mark the state uniforms dirty.
void renderer_chroma_test(bool on) {
  flush_batch();
  current_renderer->chroma_testing = on;
}

// The records of the W3D renderer, shared by the renderer's own files
// (state, batching, textures, spans) and by white-box tests. Everything
// outside the renderer holds only a Renderer pointer.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

// Twelve floats, exactly as they lie in the vertex buffer (48 bytes, no gaps).
struct Vertex {
  float position[4];  // x, y in window pixels (top left origin), z, w = 1
  float color[4];
  float texcoord[4];  // s, t, r, q
};
static_assert(sizeof(Vertex) == 48, "vertex buffer layout");

struct TextureRecord {
  bool defined = false;        // level 0 has an image of positive size
  bool mipmap_filter = true;   // minification filter needs mipmap levels
  bool mipmaps_valid = false;  // levels were generated from the current level 0
  bool clamp_s = false;        // S wrap was last set to GL_CLAMP
  bool clamp_t = false;
  bool mag_linear = true;
  int32_t width = 0;
  int32_t height = 0;
  int32_t chroma_mode = 0;  // 0 off, 1 inside passes, 2 inside is discarded
  int32_t chroma_lower[3] = {0, 0, 0};
  int32_t chroma_upper[3] = {0, 0, 0};
  std::vector<uint32_t> palette;  // empty or 256 entries 0xAARRGGBB
};

// Indices into Renderer.uniform_locations, in the order they are fetched.
enum UniformIndex {
  kUniformModelView,
  kUniformSmoothShading,
  kUniformTexturing,
  kUniformEnvMode,
  kUniformEnvColor,
  kUniformFogging,
  kUniformFogMode,
  kUniformFogParams,
  kUniformFogColor,
  kUniformAlphaTesting,
  kUniformAlphaFunction,
  kUniformAlphaReference,
  kUniformClampRange,
  kUniformChromaMode,
  kUniformChromaLower,
  kUniformChromaUpper,
  kUniformCount
};

extern const char* const kUniformNames[kUniformCount];

// The uniforms that come from the bound texture's record. The last values
// sent are kept and compared byte for byte before each draw, so unchanged
// ones are not sent again.
struct TextureUniforms {
  float clamp_range[4];  // clampRange: lowest s and t, then highest s and t
  int32_t chroma_mode;   // chromaMode: 0 while no chroma key applies
  float chroma_lower[3];
  float chroma_upper[3];
};
static_assert(sizeof(TextureUniforms) == 11 * 4, "compared as bytes: no padding");

struct Renderer {
  uint32_t main_program = 0;
  uint32_t depth_program = 0;
  uint32_t vertex_array = 0;
  uint32_t vertex_buffer = 0;
  int32_t uniform_locations[kUniformCount] = {};
  float model_view[16] = {};  // column-major pixel-to-clip matrix

  bool texturing = false;
  bool fogging = false;
  bool alpha_testing = false;
  bool smooth_shading = false;
  uint32_t alpha_function = 0;
  float alpha_reference = 0;
  uint32_t fog_mode = 0;
  float fog_start = 0;
  float fog_end = 0;
  float fog_density = 0;
  float fog_color[4] = {};
  uint32_t env_mode = 0;
  float env_color[4] = {};
  bool chroma_testing = false;

  bool uniforms_dirty = false;
  bool uploaded_texturing = false;
  TextureUniforms texture_uniform_cache = {};

  float current_color[4] = {};
  float current_texcoord[4] = {};

  bool in_primitive = false;
  uint32_t primitive_mode = 0;
  std::vector<Vertex> primitive_vertices;

  uint32_t bound_texture = 0;
  std::map<uint32_t, TextureRecord> textures;

  std::vector<Vertex> batch;
  uint32_t batch_mode = 0;
};

// The renderer every operation works on; null when none is in use.
extern Renderer* current_renderer;

// Brings the main program's uniforms up to date before a draw; builds the
// bound texture's mipmaps when they are due.
void update_uniforms();


// The renderer's texture layer: legacy texture calls passed on to a core
// context (legacy client formats as one- or two-channel textures with a
// swizzle, GL_CLAMP as GL_CLAMP_TO_BORDER), with a record per texture name
// of what the fragment shader needs to imitate legacy texturing.
#include "w3d/renderer_textures.h"

#include "common/gl.h"
#include "w3d/renderer.h"
#include "w3d/renderer_state.h"

namespace {

// How a legacy client format is stored in a core context and how its
// uploads name it.
struct CoreFormat {
  GLint internal_format;
  GLenum upload_format;
  GLint swizzle[4];  // sources of red, green, blue, alpha
};

CoreFormat core_format(uint32_t format) {
  switch (format) {
    case GL_COLOR_INDEX: return {GL_R8, GL_RED, {GL_ZERO, GL_ZERO, GL_ZERO, GL_ZERO}};
    case GL_ALPHA: return {GL_R8, GL_RED, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
    case GL_LUMINANCE: return {GL_R8, GL_RED, {GL_RED, GL_RED, GL_RED, GL_ONE}};
    case GL_LUMINANCE_ALPHA: return {GL_RG8, GL_RG, {GL_RED, GL_RED, GL_RED, GL_GREEN}};
    case GL_INTENSITY: return {GL_R8, GL_RED, {GL_RED, GL_RED, GL_RED, GL_RED}};
    default: return {GL_RGBA8, format, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
  }
}

// The record of the texture bound to GL_TEXTURE_2D through the renderer, when
// the call acts on GL_TEXTURE_2D and that name has one.
TextureRecord* bound_record(uint32_t target) {
  Renderer& r = *current_renderer;
  if (target != GL_TEXTURE_2D) return nullptr;
  auto it = r.textures.find(r.bound_texture);
  return it == r.textures.end() ? nullptr : &it->second;
}

TextureRecord* find_record(uint32_t name) {
  Renderer& r = *current_renderer;
  auto it = r.textures.find(name);
  return it == r.textures.end() ? nullptr : &it->second;
}

}  // namespace

void gen_textures(int32_t count, uint32_t* names) {
  glGenTextures(count, names);
  Renderer& r = *current_renderer;
  for (int32_t i = 0; i < count; ++i) {
    TextureRecord& t = r.textures[names[i]];
    // A name handed out again may still carry a stale record: start afresh,
    // keeping only the palette's storage.
    std::vector<uint32_t> palette;
    palette.swap(t.palette);
    palette.clear();
    t = TextureRecord();
    t.palette.swap(palette);
  }
}

void delete_textures(int32_t count, const uint32_t* names) {
  flush_batch();
  glDeleteTextures(count, names);
  Renderer& r = *current_renderer;
  for (int32_t i = 0; i < count; ++i) {
    r.textures.erase(names[i]);
    if (r.bound_texture == names[i]) r.bound_texture = 0;
  }
}

void bind_texture(uint32_t target, uint32_t name) {
  flush_batch();
  glBindTexture(target, name);
  if (target == GL_TEXTURE_2D) current_renderer->bound_texture = name;
}

void tex_parameter_i(uint32_t target, uint32_t pname, int32_t value) {
  flush_batch();
  const bool wrap = pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T;
  const bool clamp = wrap && value == GL_CLAMP;
  glTexParameteri(target, pname, clamp ? GL_CLAMP_TO_BORDER : value);
  TextureRecord* t = bound_record(target);
  if (!t) return;
  switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
      t->mag_linear = value == GL_LINEAR;
      break;
    case GL_TEXTURE_MIN_FILTER:
      t->mipmap_filter = value != GL_NEAREST && value != GL_LINEAR;
      break;
    case GL_TEXTURE_WRAP_S:
      t->clamp_s = clamp;
      break;
    case GL_TEXTURE_WRAP_T:
      t->clamp_t = clamp;
      break;
    default:
      break;
  }
}

void tex_parameter_fv(uint32_t target, uint32_t pname, const float* values) {
  flush_batch();
  glTexParameterfv(target, pname, values);
}

void tex_image_2d(uint32_t target, int32_t level, int32_t /*internal_format*/, int32_t width,
                  int32_t height, int32_t border, uint32_t format, uint32_t type,
                  const void* pixels) {
  flush_batch();
  const CoreFormat core = core_format(format);
  glTexImage2D(target, level, core.internal_format, width, height, border, core.upload_format,
               type, pixels);
  const GLenum swizzles[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B,
                              GL_TEXTURE_SWIZZLE_A};
  for (int i = 0; i < 4; ++i) glTexParameteri(target, swizzles[i], core.swizzle[i]);
  if (level != 0) return;
  TextureRecord* t = bound_record(target);
  if (!t) return;
  t->mipmaps_valid = false;
  t->width = width;
  t->height = height;
  t->defined = width > 0 && height > 0;
  current_renderer->uniforms_dirty = true;
}

void tex_sub_image_2d(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t format, uint32_t type, const void* pixels) {
  flush_batch();
  // The swizzle of the last full image stays; only the upload format changes.
  glTexSubImage2D(target, level, x, y, width, height, core_format(format).upload_format, type,
                  pixels);
  if (level != 0) return;
  if (TextureRecord* t = bound_record(target)) t->mipmaps_valid = false;
}

void set_texture_chroma_key(uint32_t name, int32_t mode, uint32_t lower, uint32_t upper) {
  flush_batch();
  TextureRecord* t = find_record(name);
  if (!t) return;
  t->chroma_mode = mode;
  for (int i = 0; i < 3; ++i) {
    const int shift = 16 - 8 * i;
    t->chroma_lower[i] = int32_t((lower >> shift) & 0xFFu);
    t->chroma_upper[i] = int32_t((upper >> shift) & 0xFFu);
  }
}

std::vector<uint32_t>* find_texture_palette(uint32_t name) {
  TextureRecord* t = find_record(name);
  return t ? &t->palette : nullptr;
}

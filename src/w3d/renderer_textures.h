// Texture records of the current renderer: what the shaders need to imitate
// legacy texturing on a core context.
#pragma once
#include <cstdint>
#include <vector>

void gen_textures(int32_t count, uint32_t* names);
void delete_textures(int32_t count, const uint32_t* names);
void bind_texture(uint32_t target, uint32_t name);
void tex_parameter_i(uint32_t target, uint32_t pname, int32_t value);
void tex_parameter_fv(uint32_t target, uint32_t pname, const float* values);
void tex_image_2d(uint32_t target, int32_t level, int32_t internal_format, int32_t width,
                  int32_t height, int32_t border, uint32_t format, uint32_t type,
                  const void* pixels);
void tex_sub_image_2d(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width,
                      int32_t height, uint32_t format, uint32_t type, const void* pixels);
void set_texture_chroma_key(uint32_t name, int32_t mode, uint32_t lower, uint32_t upper);
// The record's palette (empty or 256 entries 0xAARRGGBB), or null without a record.
std::vector<uint32_t>* find_texture_palette(uint32_t name);

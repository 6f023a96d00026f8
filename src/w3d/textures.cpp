/*
 * Every texture call here returns without reaching GL or keeping a record.
 */
#include "w3d/textures.h"

void gen_textures(int32_t, uint32_t*) {}
void delete_textures(int32_t, const uint32_t*) {}
void bind_texture(uint32_t, uint32_t) {}
void tex_parameter_i(uint32_t, uint32_t, int32_t) {}
void tex_parameter_fv(uint32_t, uint32_t, const float*) {}
void tex_image_2d(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                  const void*) {}
void tex_sub_image_2d(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t,
                      const void*) {}
void set_texture_chroma_key(uint32_t, int32_t, uint32_t, uint32_t) {}
// With no records kept, every name gets null, the answer callers already handle for a name without
// a record.
std::vector<uint32_t>* find_texture_palette(uint32_t) { return nullptr; }

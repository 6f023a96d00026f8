#include "w3d/renderer.h"

Renderer* create_renderer(int32_t, int32_t) { return nullptr; }
void destroy_renderer(Renderer*) {}
void set_current_renderer(Renderer*) {}
bool has_current_renderer() { return false; }
void set_color_rgba(float, float, float, float) {}
void set_color_rgb(float, float, float) {}
void set_color_rgba_bytes(uint32_t, uint32_t, uint32_t, uint32_t) {}
void set_color_rgb_bytes(uint32_t, uint32_t, uint32_t) {}
void set_texcoord_strq(float, float, float, float) {}
void set_texcoord_st(float, float) {}
void renderer_enable(int32_t) {}
void renderer_disable(int32_t) {}
void renderer_shade_model(int32_t) {}
void renderer_alpha_func(uint32_t, float) {}
void renderer_fog_f(uint32_t, float) {}
void renderer_fog_i(int32_t, int32_t) {}
void renderer_fog_fv(int32_t, const float*) {}
void renderer_tex_env_i(int32_t, int32_t, uint32_t) {}
void renderer_tex_env_fv(int32_t, int32_t, const float*) {}
void renderer_chroma_test(bool) {}
void begin_primitive(uint32_t) {}
void emit_vertex_xy(float, float) {}
void emit_vertex_xyz(float, float, float) {}
void end_primitive() {}
void flush_batch() {}

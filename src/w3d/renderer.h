// The W3D renderer of one core context: state mirrored for the shaders,
// vertex batching and drawing. Every operation but create/destroy and the
// current-renderer bookkeeping works on current_renderer. The records
// themselves are in w3d/renderer_state.h, for the renderer's own files.
#pragma once
#include <cstdint>

struct Renderer;

Renderer* create_renderer(int32_t width, int32_t height);
void destroy_renderer(Renderer* renderer);
// Frees the record without a single GL call, for a GL context that can no
// longer be made current: its GL objects go with the GL context. Leaves no
// renderer current.
void discard_renderer(Renderer* renderer);
void set_current_renderer(Renderer* renderer);
bool has_current_renderer();

void set_color_rgba(float r, float g, float b, float a);
void set_color_rgb(float r, float g, float b);
void set_color_rgba_bytes(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
void set_color_rgb_bytes(uint32_t r, uint32_t g, uint32_t b);
void set_texcoord_strq(float s, float t, float r, float q);
void set_texcoord_st(float s, float t);

void renderer_enable(int32_t capability);
void renderer_disable(int32_t capability);
void renderer_shade_model(int32_t mode);
void renderer_alpha_func(uint32_t function, float reference);
void renderer_fog_f(uint32_t pname, float value);
void renderer_fog_i(int32_t pname, int32_t value);
void renderer_fog_fv(int32_t pname, const float* values);
void renderer_tex_env_i(int32_t target, int32_t pname, uint32_t value);
void renderer_tex_env_fv(int32_t target, int32_t pname, const float* values);
void renderer_chroma_test(bool on);

void begin_primitive(uint32_t mode);
void emit_vertex_xy(float x, float y);
void emit_vertex_xyz(float x, float y, float z);
void end_primitive();
// Draws and empties the pending batch; nothing without a current renderer.
void flush_batch();

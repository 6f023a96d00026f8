// The GL 1.1 pass-through and extension commands that the demo's legacy
// scenes send. A pass-through opcode is the position of the entry point's
// name in the byte-sorted list of the 336 GL 1.1 entry points; every
// argument takes one big-endian word, a double two (high word first), and a
// pointer is an emulated address.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdint>
#include <cstring>
#include "test_host.h"

namespace demo {

namespace gl_op {
enum : uint32_t {
  Begin = 5,
  BindTexture = 6,
  BlendFunc = 8,
  CallList = 9,
  Clear = 11,
  ClearColor = 13,
  ClearDepth = 14,
  Color3f = 22,
  Color4f = 38,
  ColorMaterial = 51,
  Disable = 64,
  Enable = 73,
  End = 75,
  EndList = 76,
  Frustum = 97,
  GenLists = 98,
  LightModelfv = 148,
  Lightfv = 152,
  LoadIdentity = 158,
  Materialf = 171,
  Materialfv = 172,
  MatrixMode = 175,
  NewList = 178,
  Normal3f = 183,
  PopMatrix = 206,
  PushMatrix = 211,
  Rotatef = 249,
  Scalef = 251,
  ShadeModel = 254,
  TexCoord2f = 268,
  TexEnvi = 293,
  TexImage2D = 302,
  TexParameteri = 305,
  Translated = 309,
  Translatef = 310,
  Vertex3f = 321,
  Viewport = 336,
};
}  // namespace gl_op

// The extension commands of legacy contexts.
namespace ext_op {
enum : uint32_t {
  ClientArrayDraw = 0x9000,
  ActiveTexture = 0x9001,
  MultiTexCoord = 0x9002,
  BlendEquation = 0x9003,
  BlendFuncSeparate = 0x9004,
};
}  // namespace ext_op

// One client array of the client-array draw: five words.
struct ClientArray {
  uint32_t size = 0;
  uint32_t type = 0;
  uint32_t stride = 0;
  uint32_t address = 0;  // 0: the array is off
};

inline uint32_t fw(float f) { return th::fbits(f); }

inline uint32_t dhigh(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return uint32_t(b >> 32);
}
inline uint32_t dlow(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return uint32_t(b);
}

struct GlWriter {
  th::CommandWriter& w;

  void begin(GLenum mode) { w.cmd(gl_op::Begin, {mode}); }
  void end() { w.cmd(gl_op::End); }
  void vertex(float x, float y, float z) { w.cmd(gl_op::Vertex3f, {fw(x), fw(y), fw(z)}); }
  void normal(float x, float y, float z) { w.cmd(gl_op::Normal3f, {fw(x), fw(y), fw(z)}); }
  void texcoord(float s, float t) { w.cmd(gl_op::TexCoord2f, {fw(s), fw(t)}); }
  void color(float r, float g, float b) { w.cmd(gl_op::Color3f, {fw(r), fw(g), fw(b)}); }
  void color(float r, float g, float b, float a) { w.cmd(gl_op::Color4f, {fw(r), fw(g), fw(b), fw(a)}); }

  void enable(GLenum cap) { w.cmd(gl_op::Enable, {cap}); }
  void disable(GLenum cap) { w.cmd(gl_op::Disable, {cap}); }
  void viewport(int x, int y, int width, int height) {
    w.cmd(gl_op::Viewport, {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)});
  }
  void clear_color(float r, float g, float b, float a) { w.cmd(gl_op::ClearColor, {fw(r), fw(g), fw(b), fw(a)}); }
  void clear_depth(double d) { w.cmd(gl_op::ClearDepth, {dhigh(d), dlow(d)}); }
  void clear(GLbitfield mask) { w.cmd(gl_op::Clear, {mask}); }
  void shade_model(GLenum mode) { w.cmd(gl_op::ShadeModel, {mode}); }
  void blend_func(GLenum src, GLenum dst) { w.cmd(gl_op::BlendFunc, {src, dst}); }

  void matrix_mode(GLenum mode) { w.cmd(gl_op::MatrixMode, {mode}); }
  void load_identity() { w.cmd(gl_op::LoadIdentity); }
  void push_matrix() { w.cmd(gl_op::PushMatrix); }
  void pop_matrix() { w.cmd(gl_op::PopMatrix); }
  void frustum(double l, double r, double b, double t, double n, double f) {
    w.cmd(gl_op::Frustum, {dhigh(l), dlow(l), dhigh(r), dlow(r), dhigh(b), dlow(b), dhigh(t), dlow(t),
                           dhigh(n), dlow(n), dhigh(f), dlow(f)});
  }
  void translate(double x, double y, double z) {
    w.cmd(gl_op::Translated, {dhigh(x), dlow(x), dhigh(y), dlow(y), dhigh(z), dlow(z)});
  }
  void rotate(float angle, float x, float y, float z) { w.cmd(gl_op::Rotatef, {fw(angle), fw(x), fw(y), fw(z)}); }
  void scale(float x, float y, float z) { w.cmd(gl_op::Scalef, {fw(x), fw(y), fw(z)}); }

  // Pointer arguments: emulated addresses of host-order data.
  void light(GLenum light, GLenum pname, uint32_t values) { w.cmd(gl_op::Lightfv, {light, pname, values}); }
  void light_model(GLenum pname, uint32_t values) { w.cmd(gl_op::LightModelfv, {pname, values}); }
  void material(GLenum face, GLenum pname, uint32_t values) { w.cmd(gl_op::Materialfv, {face, pname, values}); }
  void material(GLenum face, GLenum pname, float value) { w.cmd(gl_op::Materialf, {face, pname, fw(value)}); }
  void color_material(GLenum face, GLenum mode) { w.cmd(gl_op::ColorMaterial, {face, mode}); }

  void bind_texture(GLenum target, uint32_t name) { w.cmd(gl_op::BindTexture, {target, name}); }
  void tex_parameter(GLenum target, GLenum pname, int value) {
    w.cmd(gl_op::TexParameteri, {target, pname, uint32_t(value)});
  }
  void tex_env(GLenum pname, int value) { w.cmd(gl_op::TexEnvi, {GL_TEXTURE_ENV, pname, uint32_t(value)}); }
  // RGBA bytes at an emulated address: byte data needs no swapping.
  void tex_image_rgba(int width, int height, uint32_t pixels) {
    w.cmd(gl_op::TexImage2D, {GL_TEXTURE_2D, 0, GL_RGBA, uint32_t(width), uint32_t(height), 0, GL_RGBA,
                              GL_UNSIGNED_BYTE, pixels});
  }

  void gen_lists(int count) { w.cmd(gl_op::GenLists, {uint32_t(count)}); }
  void new_list(uint32_t list, GLenum mode) { w.cmd(gl_op::NewList, {list, mode}); }
  void end_list() { w.cmd(gl_op::EndList); }
  void call_list(uint32_t list) { w.cmd(gl_op::CallList, {list}); }

  void active_texture(GLenum unit) { w.cmd(ext_op::ActiveTexture, {unit}); }
  void blend_equation(GLenum mode) { w.cmd(ext_op::BlendEquation, {mode}); }
  void blend_func_separate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha) {
    w.cmd(ext_op::BlendFuncSeparate, {src_rgb, dst_rgb, src_alpha, dst_alpha});
  }
  // The client-array draw: mode, first, count, index type (0 = none) and
  // address, then the vertex, colour and two texture-coordinate arrays.
  void draw_client_arrays(GLenum mode, uint32_t first, uint32_t count, uint32_t index_type,
                          uint32_t indices, const ClientArray (&arrays)[4]) {
    w.header(ext_op::ClientArrayDraw, 26).word(mode).word(first).word(count).word(index_type).word(indices);
    for (const ClientArray& a : arrays)
      w.word(a.address ? 1 : 0).word(a.size).word(a.type).word(a.stride).word(a.address);
  }
};

}  // namespace demo

// The GL 1.1 pass-through and extension commands that the demo's legacy
// scenes send. Every argument takes one big-endian word, a double two (high
// word first), and a pointer is an emulated address.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <cstdint>
#include <cstring>
#include "common/protocol.h"
#include "test_host.h"

namespace demo {

namespace op = pass_through_op;

// One client array of the client-array draw: five words.
struct ClientArray {
  uint32_t size = 0;
  uint32_t type = 0;
  uint32_t stride = 0;
  // The enable word of the command is derived from this: an address of 0 sends enable 0, with
  // size, type and stride still written.
  uint32_t address = 0;  // 0: the array is off
};

// The float's IEEE bit pattern taken as it is, so the word carries the value exactly.
inline uint32_t fw(float f) { return th::fbits(f); }

// With dlow, the two words of a double argument, high first: 1.0 has the bit pattern
// 0x3FF0000000000000, so dhigh gives 0x3FF00000 and dlow 0.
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

// Holds a reference to a CommandWriter and appends one command per call; nothing is sent here, and
// the CommandWriter must outlive this wrapper until the buffer is handed to run.
struct GlWriter {
  th::CommandWriter& w;

  void begin(GLenum mode) { w.cmd(op::glBegin, {mode}); }
  void end() { w.cmd(op::glEnd); }
  void vertex(float x, float y, float z) { w.cmd(op::glVertex3f, {fw(x), fw(y), fw(z)}); }
  void normal(float x, float y, float z) { w.cmd(op::glNormal3f, {fw(x), fw(y), fw(z)}); }
  void texcoord(float s, float t) { w.cmd(op::glTexCoord2f, {fw(s), fw(t)}); }
  void color(float r, float g, float b) { w.cmd(op::glColor3f, {fw(r), fw(g), fw(b)}); }
  void color(float r, float g, float b, float a) { w.cmd(op::glColor4f, {fw(r), fw(g), fw(b), fw(a)}); }

  void enable(GLenum cap) { w.cmd(op::glEnable, {cap}); }
  void disable(GLenum cap) { w.cmd(op::glDisable, {cap}); }
  // Negative x or y are cast to uint32_t, so their two's-complement bits are what the word
  // carries.
  void viewport(int x, int y, int width, int height) {
    w.cmd(op::glViewport, {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)});
  }
  void clear_color(float r, float g, float b, float a) { w.cmd(op::glClearColor, {fw(r), fw(g), fw(b), fw(a)}); }
  // One double becomes two words, high first, as the file's argument rule requires.
  void clear_depth(double d) { w.cmd(op::glClearDepth, {dhigh(d), dlow(d)}); }
  void clear(GLbitfield mask) { w.cmd(op::glClear, {mask}); }
  void shade_model(GLenum mode) { w.cmd(op::glShadeModel, {mode}); }
  void blend_func(GLenum src, GLenum dst) { w.cmd(op::glBlendFunc, {src, dst}); }

  void matrix_mode(GLenum mode) { w.cmd(op::glMatrixMode, {mode}); }
  void load_identity() { w.cmd(op::glLoadIdentity); }
  void push_matrix() { w.cmd(op::glPushMatrix); }
  void pop_matrix() { w.cmd(op::glPopMatrix); }
  // Six doubles, twelve words, each double split high word then low word in the order l, r, b, t,
  // n, f.
  void frustum(double l, double r, double b, double t, double n, double f) {
    w.cmd(op::glFrustum, {dhigh(l), dlow(l), dhigh(r), dlow(r), dhigh(b), dlow(b), dhigh(t), dlow(t),
                          dhigh(n), dlow(n), dhigh(f), dlow(f)});
  }
  // The double variant glTranslated, two words per argument, while rotate and scale send the float
  // variants at one word per argument.
  void translate(double x, double y, double z) {
    w.cmd(op::glTranslated, {dhigh(x), dlow(x), dhigh(y), dlow(y), dhigh(z), dlow(z)});
  }
  void rotate(float angle, float x, float y, float z) { w.cmd(op::glRotatef, {fw(angle), fw(x), fw(y), fw(z)}); }
  void scale(float x, float y, float z) { w.cmd(op::glScalef, {fw(x), fw(y), fw(z)}); }

  // Pointer arguments: emulated addresses of host-order data.
  void light(GLenum light, GLenum pname, uint32_t values) { w.cmd(op::glLightfv, {light, pname, values}); }
  // values is an emulated address, for example one returned by place_host_floats.
  void light_model(GLenum pname, uint32_t values) { w.cmd(op::glLightModelfv, {pname, values}); }
  void material(GLenum face, GLenum pname, uint32_t values) { w.cmd(op::glMaterialfv, {face, pname, values}); }
  // This overload sends the value itself through glMaterialf; the uint32_t overload above sends an
  // address through glMaterialfv.
  void material(GLenum face, GLenum pname, float value) { w.cmd(op::glMaterialf, {face, pname, fw(value)}); }
  void color_material(GLenum face, GLenum mode) { w.cmd(op::glColorMaterial, {face, mode}); }

  void bind_texture(GLenum target, uint32_t name) { w.cmd(op::glBindTexture, {target, name}); }
  void tex_parameter(GLenum target, GLenum pname, int value) {
    w.cmd(op::glTexParameteri, {target, pname, uint32_t(value)});
  }
  // The target is always GL_TEXTURE_ENV; the int goes out as one word holding its bits.
  void tex_env(GLenum pname, int value) { w.cmd(op::glTexEnvi, {GL_TEXTURE_ENV, pname, uint32_t(value)}); }
  // RGBA bytes at an emulated address: byte data needs no swapping.
  void tex_image_rgba(int width, int height, uint32_t pixels) {
    // Mip level 0, internal format GL_RGBA and border 0 are fixed; only size and the pixel address
    // vary.
    w.cmd(op::glTexImage2D, {GL_TEXTURE_2D, 0, GL_RGBA, uint32_t(width), uint32_t(height), 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, pixels});
  }

  void gen_lists(int count) { w.cmd(op::glGenLists, {uint32_t(count)}); }
  void new_list(uint32_t list, GLenum mode) { w.cmd(op::glNewList, {list, mode}); }
  void end_list() { w.cmd(op::glEndList); }
  void call_list(uint32_t list) { w.cmd(op::glCallList, {list}); }

  // The extension commands use opcodes from protocol.h instead of pass_through_op, with the same
  // one-word arguments.
  void active_texture(GLenum unit) { w.cmd(kActiveTextureOpcode, {unit}); }
  void blend_equation(GLenum mode) { w.cmd(kBlendEquationOpcode, {mode}); }
  void blend_func_separate(GLenum src_rgb, GLenum dst_rgb, GLenum src_alpha, GLenum dst_alpha) {
    w.cmd(kBlendFuncSeparateOpcode, {src_rgb, dst_rgb, src_alpha, dst_alpha});
  }
  // The client-array draw: mode, first, count, index type (0 = none) and
  // address, then the vertex, colour and two texture-coordinate arrays.
  void draw_client_arrays(GLenum mode, uint32_t first, uint32_t count, uint32_t index_type,
                          uint32_t indices, const ClientArray (&arrays)[4]) {
    // Five words of draw parameters, then five words for each of the four arrays: 25 payload words
    // after the header.
    w.header(kClientArrayDrawOpcode, ClientArrayDrawWords::kWords).word(mode).word(first).word(count).word(index_type).word(indices);
    for (const ClientArray& a : arrays)
      w.word(a.address ? 1 : 0).word(a.size).word(a.type).word(a.stride).word(a.address);
  }
};

}  // namespace demo

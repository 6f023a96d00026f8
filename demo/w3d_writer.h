// The W3D commands that the demo's core-context scene sends, written the way
// a W3D program on the emulated machine lays them out: window-pixel vertices
// in 16-word records, small W3D numbers for modes and factors.
#pragma once
#include <GL/gl.h>
#include <algorithm>
#include <cstdint>
#include <vector>
#include "common/protocol.h"
#include "gl_writer.h"
#include "test_host.h"

namespace demo {

// Texel formats of texture creation.
namespace w3d_format {
enum : uint32_t {
  Indexed8 = 1,    // colour indices through a 256-entry ARGB palette
  Rgb565 = 3,      // 16-bit big-endian
  Argb4444 = 5,    // 16-bit big-endian
  Argb8888 = 6,    // 32-bit big-endian
};
}  // namespace w3d_format

// Rows of the W3D number tables that the scene uses.
enum : uint32_t {
  kW3dLess = 2,
  kW3dLessOrEqual = 4,
  kW3dSrcAlpha = 7,
  kW3dOneMinusSrcAlpha = 8,
  kW3dFogLinear = 1,
  kW3dEnvModulate = 3,
  kW3dChromaOff = 1,
  kW3dChromaKeepInside = 2,
  kW3dChromaDropInside = 3,
};

// One vertex as a W3D program hands it over: window pixels, depth as a
// double, u and v in texels with w as the perspective divisor, and RGBA.
struct W3dVertex {
  float x, y;
  double z;
  float w, u, v;
  float r, g, b, a;
};

struct W3dTexture {
  uint32_t name = 0;
  int width = 0;
  int height = 0;
};

struct W3dWriter {
  th::CommandWriter& w;

  void init_shading() { w.cmd(kW3dInitShading); }
  void set_state(uint32_t capability, bool on) { w.cmd(kW3dSetState, {capability, on ? 1u : 0u}); }
  void blend_func(uint32_t src, uint32_t dst) { w.cmd(kW3dBlendFunc, {src, dst}); }
  void depth_func(uint32_t func) { w.cmd(kW3dDepthFunc, {func}); }
  void fog(uint32_t mode, float start, float end, float density, float r, float g, float b) {
    w.cmd(kW3dFog, {mode, fw(start), fw(end), fw(density), fw(r), fw(g), fw(b)});
  }
  void clear_color(uint32_t argb) { w.cmd(kW3dClearColor, {argb, 0, 0, 0}); }  // words 2 to 4 unused
  void clear_depth() { w.cmd(kW3dClearDepth); }

  void create_texture(uint32_t format, int width, int height, uint32_t texels, uint32_t palette) {
    w.cmd(kW3dCreateTexture, {format, uint32_t(width), uint32_t(height), texels, palette});
  }
  void texture_filter(uint32_t name, GLenum min, GLenum mag) { w.cmd(kW3dTextureFilter, {name, min, mag}); }
  void texture_env(uint32_t name, uint32_t mode) { w.cmd(kW3dTextureEnv, {name, mode, 0, 0, 0, 0}); }
  // Bounds are 0xXXRRGGBB; mode is one of the kW3dChroma rows.
  void chroma_key(uint32_t name, uint32_t lower, uint32_t upper, uint32_t mode) {
    w.cmd(kW3dChromaKey, {name, lower, upper, mode});
  }

  void record(const W3dVertex& v) {
    w.f32(v.x).f32(v.y).f64(v.z).f32(v.w).f32(v.u).f32(v.v).word(0);
    w.f32(v.r).f32(v.g).f32(v.b).f32(v.a).word(0).word(0).word(0).word(0);
  }

  // Begin header words 1 to 6: GL mode, vertex flags, texture on, name, size.
  void header_words(GLenum mode, uint32_t flags, const W3dTexture& t) {
    w.word(mode).word(flags).word(t.name ? 1 : 0).word(t.name).i32(t.width).i32(t.height);
  }

  // Whole primitives in one command each; a command holds at most 256
  // records, so long triangle lists are cut at triangle boundaries.
  void primitive(GLenum mode, uint32_t flags, const W3dTexture& t, const std::vector<W3dVertex>& v) {
    size_t per_command = mode == GL_TRIANGLES ? kW3dMaxRecords - 1 : kW3dMaxRecords;
    for (size_t at = 0; at < v.size(); at += per_command) {
      size_t n = std::min(per_command, v.size() - at);
      w.header(kW3dPrimitive, uint32_t(W3dRecord::kWords * n + W3dPrimitive::kFirstRecord));
      header_words(mode, flags, t);
      w.word(uint32_t(n));
      for (size_t i = 0; i < n; ++i) record(v[at + i]);
    }
  }

  // The same in immediate mode: a begin, vertex commands, an end.
  void begin(GLenum mode, uint32_t flags, const W3dTexture& t) {
    w.header(kW3dBegin, W3dBegin::kWords);
    header_words(mode, flags, t);
  }
  void vertices(const std::vector<W3dVertex>& v) {
    for (size_t at = 0; at < v.size(); at += kW3dMaxRecords) {
      size_t n = std::min<size_t>(kW3dMaxRecords, v.size() - at);
      w.header(kW3dVertices, uint32_t(W3dRecord::kWords * n + W3dVertices::kFirstRecord)).word(uint32_t(n));
      for (size_t i = 0; i < n; ++i) record(v[at + i]);
    }
  }
  void end() { w.cmd(kW3dEnd); }
};

}  // namespace demo

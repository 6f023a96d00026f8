// W3D commands through the DLL as an emulator sends them: buffers passed to
// vl_execute, pictures read from the back buffer, trace lines from the log.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/gl.h"
#include "common/protocol.h"
#include "env.h"
#include "fixture.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

struct Point {
  double x, y;
};

// One 16-word vertex record at (x, y) with a colour.
void record(th::CommandWriter& w, float x, float y, float r, float g, float b, float a) {
  w.f32(x).f32(y).f64(0.0).f32(1).f32(0).f32(0).word(0);
  w.f32(r).f32(g).f32(b).f32(a).word(0).word(0).word(0).word(0);
}

// Signed area test of a pixel centre against edge a-b.
double edge(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Which pixels GL's rule fills for a triangle, row 0 at the top as W3D counts
// rows: those whose centres lie inside. The test triangles keep every centre
// off the edges, so no tie-breaking rule comes into play.
std::vector<bool> coverage(const Point (&tri)[3], int width, int height) {
  std::vector<bool> inside(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Point c = {x + 0.5, y + 0.5};
      double e[3] = {edge(tri[0], tri[1], c), edge(tri[1], tri[2], c), edge(tri[2], tri[0], c)};
      for (double v : e) EXPECT_GT(std::fabs(v), 0.05) << "centre on an edge at " << x << "," << y;
      inside[size_t(y) * width + x] = (e[0] > 0 && e[1] > 0 && e[2] > 0) || (e[0] < 0 && e[1] < 0 && e[2] < 0);
    }
  }
  return inside;
}

// A buffer that clears to black and draws one flat triangle, left batched.
th::CommandWriter triangle_buffer(const Point (&tri)[3], float r, float g, float b) {
  th::CommandWriter w;
  w.cmd(kW3dClearColor, {0xFF000000, 0, 0, 0});
  w.header(kW3dPrimitive, W3dPrimitive::kFirstRecord + W3dRecord::kWords * 3);
  w.word(GL_TRIANGLES).word(kW3dVertexColor).word(0).word(0).word(0).word(0).word(3);
  for (const Point& p : tri) record(w, float(p.x), float(p.y), r, g, b, 1.0f);
  return w;
}

using W3dEndToEnd = LibraryTest;

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", unsigned(v));
  return text;
}

}  // namespace

// The road of a triangle: an all-in-one primitive command in a buffer,
// batched, drawn before the next non-W3D command, covering exactly the pixels
// whose centres lie inside it.
TEST_F(W3dEndToEnd, FlatTriangleCoversThePixelsOfGlsRule) {
  uint32_t id = lib.create(0, 0, kW, kH, kCreateCore);
  ASSERT_NE(id, 0u);
  const Point tri[3] = {{8.25, 6.25}, {40.75, 12.5}, {20.5, 37.75}};
  th::CommandWriter w = triangle_buffer(tri, 1.0f, 0.0f, 0.0f);
  w.cmd(pass_through_op::glFlush);  // draws the pending batch
  ASSERT_EQ(lib.execute(id, w.place(), w.length()), 0u);

  std::vector<bool> inside = coverage(tri, kW, kH);
  std::vector<uint8_t> px = th::read_pixels(0, 0, kW, kH);
  int covered = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      bool in = inside[size_t(y) * kW + x];
      covered += in;
      const uint8_t* p = &px[(size_t(kH - 1 - y) * kW + x) * 4];  // GL rows count from the bottom
      EXPECT_EQ(p[0], in ? 255 : 0) << x << "," << y;
      EXPECT_EQ(p[1], 0) << x << "," << y;
      EXPECT_EQ(p[2], 0) << x << "," << y;
    }
  }
  EXPECT_GT(covered, 100);
}

// The batch left pending by the buffer is drawn at the presentation, and the
// picture read back into an emulated bitmap (R, G, B bytes, top row first).
TEST_F(W3dEndToEnd, PendingTriangleIsDrawnAtPresentation) {
  const int w = 32, h = 24;
  uint32_t id = lib.create(0, 0, w, h, kCreateCore | kCreateOffscreen);
  ASSERT_NE(id, 0u);
  const Point tri[3] = {{3.25, 20.5}, {29.75, 17.25}, {12.5, 2.25}};
  th::CommandWriter buffer = triangle_buffer(tri, 0.0f, 1.0f, 0.0f);
  ASSERT_EQ(lib.execute(id, buffer.place(), buffer.length()), 0u);

  th::Guest& g = th::guest();
  uint32_t bitmap = g.alloc(w * h * 3);
  uint32_t target = g.place_words({bitmap, uint32_t(w * 3), 2, uint32_t(w), uint32_t(h), 0, 0,
                                   uint32_t(w), uint32_t(h)});
  lib.swap(id, target);
  lib.finish(id);
  std::vector<bool> inside = coverage(tri, w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = bitmap + uint32_t((y * w + x) * 3);
      bool in = inside[size_t(y) * w + x];
      EXPECT_EQ(g.u8(p), 0) << x << "," << y;
      EXPECT_EQ(g.u8(p + 1), in ? 255 : 0) << x << "," << y;
      EXPECT_EQ(g.u8(p + 2), 0) << x << "," << y;
    }
  }
}

// Without a renderer (a legacy context) every W3D command is refused: its
// trace line ends " (bad)", the decoder logs the bad command and drops the
// rest of the buffer.
TEST_F(W3dEndToEnd, LegacyContextRefusesW3dCommands) {
  th::ScopedEnv env;
  env.set("VELLORAN_TRACE_FRAME", "0");
  uint32_t id = lib.create(0, 0, kW, kH, 0);
  ASSERT_NE(id, 0u);
  th::CommandWriter w;
  w.cmd(kW3dCreateTexture, {6, 64, 32, 0x100000, 0});
  w.cmd(kW3dEnd);
  EXPECT_EQ(lib.execute(id, w.place(), w.length()), 0u);
  std::vector<std::string> lines = th::log_lines();
  std::vector<std::string> want = {"W3D 8010: 6 40 20 100000 0 -> 0 (bad)",
                                   "Bad command: opcode 32784, 6 words"};
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), want);
}

// In a traced frame every W3D command writes its line after it ran; the
// vertex dump of 0x8016 comes first; a buffer ending with a texture
// creation returns the new name.
TEST_F(W3dEndToEnd, TracedFrameLinesAndTheTextureName) {
  th::ScopedEnv env;
  env.set("VELLORAN_TRACE_FRAME", "0");
  uint32_t id = lib.create(0, 0, kW, kH, kCreateCore);
  ASSERT_NE(id, 0u);
  th::Guest& g = th::guest();
  uint32_t texels = g.alloc(64 * 32 * 4);
  uint32_t vertices = g.alloc(24);
  g.put_f32(vertices, 1.5f);
  g.put_f32(vertices + 4, 2.0f);
  g.put_f32(vertices + 8, -0.25f);
  g.put_u32(vertices + 12, 0xDEADBEEF);

  th::CommandWriter w;
  w.cmd(kW3dEnd);
  w.cmd(kW3dDrawArrays,
        {3, 0, 0, 0, 0, 0, vertices, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, kW3dNoIndexArray, 0, 0, 1});
  w.cmd(kW3dCreateTexture, {6, 64, 32, texels, 0});
  uint32_t name = lib.execute(id, w.place(), w.length());
  EXPECT_NE(name, 0u);

  std::vector<std::string> want = {
      "W3D 8003: -> 0",
      "  vertex 0: 1.5 2 -0.25  uvw 0 0 0  color 00000000",
      "  record: 3FC00000 40000000 BE800000",
      "W3D 8016: 3 0 0 0 0 0 " + hex(vertices) + " C 0 0 0 0 0 0 0 0 0 FFFFFFFF 0 0 1 -> 0",
      "W3D 8010: 6 40 20 " + hex(texels) + " 0 -> " + std::to_string(name),
  };
  std::vector<std::string> lines = th::log_lines();
  std::vector<std::string> w3d;
  for (const std::string& l : lines)
    if (l.rfind("W3D", 0) == 0 || l.rfind("  ", 0) == 0) w3d.push_back(l);
  EXPECT_EQ(w3d, want);

  // A 30-word command is refused: w1 to w21 and " ...", then the bad command.
  th::CommandWriter bad;
  bad.header(kW3dInitShading, 30);
  for (uint32_t i = 1; i < 30; ++i) bad.word(i);
  EXPECT_EQ(lib.execute(id, bad.place(), bad.length()), 0u);
  lines = th::log_lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2],
            "W3D 8000: 1 2 3 4 5 6 7 8 9 A B C D E F 10 11 12 13 14 15 ... -> 0 (bad)");
  EXPECT_EQ(lines.back(), "Bad command: opcode 32768, 30 words");
}

// Texture tracing alone: the texture commands trace in every buffer, a draw
// neither traces nor dumps.
TEST_F(W3dEndToEnd, TextureTraceAloneTracesOnlyTextureCommands) {
  th::ScopedEnv env;
  env.set("VELLORAN_TRACE", "1");
  env.set("VELLORAN_TRACE_FRAME", nullptr);
  uint32_t id = lib.create(0, 0, kW, kH, kCreateCore | kCreateDepth24);
  ASSERT_NE(id, 0u);
  uint32_t vertices = th::guest().alloc(12);
  th::CommandWriter w;
  w.cmd(kW3dDrawArrays,
        {3, 0, 0, 0, 0, 0, vertices, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, kW3dNoIndexArray, 0, 0, 1});
  w.cmd(kW3dCreateTexture, {12, 1, 1, 0, 0});
  uint32_t name = lib.execute(id, w.place(), w.length());
  EXPECT_NE(name, 0u);  // a format outside the table still makes a texture
  std::vector<std::string> lines = th::log_lines();
  std::vector<std::string> traced;
  for (const std::string& l : lines)
    if (l.rfind("W3D", 0) == 0 || l.rfind("  ", 0) == 0) traced.push_back(l);
  EXPECT_EQ(traced, std::vector<std::string>{"W3D 8010: C 1 1 0 0 -> " + std::to_string(name)});
}

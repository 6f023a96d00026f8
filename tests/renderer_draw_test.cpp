// Drawing through the main program: the pixel mapping, shading, alpha test,
// fog, batching and the uniform uploads, checked by pixels.
#include <cmath>
#include <iterator>

#include "renderer_fixture.h"

namespace {

using rt::pixel_at;
using rt::Rgba;

using RendererDraw = RendererTest;

void point(float x, float y) {
  begin_primitive(GL_POINTS);
  emit_vertex_xy(x, y);
  end_primitive();
}

bool lit(const Rgba& p) { return p.r != 0 || p.g != 0 || p.b != 0; }

TEST_F(RendererDraw, PixelCoordinatesFromTheTopLeft) {
  set_color_rgb(1, 0, 0);
  point(10.5f, 20.5f);
  // The square of pixel (320, 240) only: its top-left corner is the centre.
  set_color_rgb(0, 1, 0);
  rt::draw_rect(320, 240, 321, 241);
  flush_batch();

  EXPECT_TRUE(rt::close_to(pixel_at(10, 20), {255, 0, 0, 255}, 0)) << pixel_at(10, 20);
  EXPECT_FALSE(lit(pixel_at(11, 20)));
  EXPECT_FALSE(lit(pixel_at(10, 21)));
  EXPECT_TRUE(rt::close_to(pixel_at(320, 240), {0, 255, 0, 255}, 0)) << pixel_at(320, 240);
  EXPECT_FALSE(lit(pixel_at(319, 240)));
  EXPECT_FALSE(lit(pixel_at(320, 239)));
  EXPECT_FALSE(lit(pixel_at(321, 240)));
}

TEST_F(RendererDraw, SmoothAndFlatShading) {
  auto triangle = [](float x) {
    begin_primitive(GL_TRIANGLES);
    set_color_rgb(1, 0, 0);
    emit_vertex_xy(x, 0);
    set_color_rgb(0, 1, 0);
    emit_vertex_xy(x + 200, 0);
    set_color_rgb(0, 0, 1);
    emit_vertex_xy(x, 200);
    end_primitive();
  };
  triangle(0);
  renderer_shade_model(GL_FLAT);
  triangle(300);
  flush_batch();

  // At (20.5, 20.5) the barycentric weights are 0.795, 0.1025, 0.1025.
  Rgba smooth = pixel_at(20, 20);
  EXPECT_TRUE(rt::close_to(smooth, {203, 26, 26, 255}, 3)) << smooth;
  // Flat shading takes the last vertex of the triangle.
  Rgba flat = pixel_at(320, 20);
  EXPECT_TRUE(rt::close_to(flat, {0, 0, 255, 255}, 0)) << flat;
}

TEST_F(RendererDraw, AlphaTestFunctions) {
  struct Case {
    uint32_t function;
    uint32_t alpha;  // bytes, against a reference of 128
    bool passes;
  };
  const Case cases[] = {
      {GL_NEVER, 128, false},   {GL_LESS, 128, false},    {GL_LESS, 64, true},
      {GL_EQUAL, 128, true},    {GL_EQUAL, 129, false},   {GL_LEQUAL, 128, true},
      {GL_LEQUAL, 200, false},  {GL_GREATER, 128, false}, {GL_GREATER, 200, true},
      {GL_NOTEQUAL, 128, false}, {GL_NOTEQUAL, 64, true}, {GL_GEQUAL, 128, true},
      {GL_GEQUAL, 64, false},   {GL_ALWAYS, 0, true},
  };
  // Flat colour is not interpolated, so "equal" is exact.
  renderer_shade_model(GL_FLAT);
  renderer_enable(GL_ALPHA_TEST);
  draw_case_squares(cases, [](const Case& c) {
    renderer_alpha_func(c.function, 128.0f / 255.0f);
    set_color_rgba_bytes(255, 255, 255, c.alpha);
  });
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(lit(rt::case_square_pixel(i)), c.passes)
        << "function 0x" << std::hex << c.function << std::dec << " alpha " << c.alpha;
  }
  // Switched off, everything passes.
  renderer_disable(GL_ALPHA_TEST);
  renderer_alpha_func(GL_NEVER, 0);
  rt::draw_rect(0, 100, 10, 110);
  flush_batch();
  EXPECT_TRUE(lit(pixel_at(5, 105)));
}

TEST_F(RendererDraw, FogModes) {
  struct Case {
    int32_t mode;
    float z;
    float factor;  // share of the vertex colour
  };
  const Case cases[] = {
      {GL_LINEAR, 0.5f, 0.5f},
      {GL_LINEAR, -0.25f, 0.75f},  // the distance is |z|
      {GL_EXP, 0.5f, std::exp(-0.5f)},
      {GL_EXP2, 0.5f, std::exp(-0.25f)},
  };
  const float fog_colour[4] = {0, 0, 1, 1};
  renderer_fog_fv(GL_FOG_COLOR, fog_colour);
  renderer_fog_f(GL_FOG_START, 0);
  renderer_fog_f(GL_FOG_END, 1);
  renderer_fog_f(GL_FOG_DENSITY, 1);
  renderer_enable(GL_FOG);
  set_color_rgba(1, 0, 0, 0.5f);
  float x = 0;
  for (const Case& c : cases) {
    renderer_fog_i(GL_FOG_MODE, c.mode);
    rt::draw_rect(x, 0, x + 10, 10, c.z);
    x += 20;
  }
  renderer_disable(GL_FOG);
  rt::draw_rect(x, 0, x + 10, 10, 0.5f);
  flush_batch();

  x = 0;
  for (const Case& c : cases) {
    Rgba p = pixel_at(int(x) + 5, 5);
    const int red = int(std::lround(255 * c.factor));
    // Alpha is not fogged.
    EXPECT_TRUE(rt::close_to(p, {red, 0, 255 - red, 128}, 2)) << "mode " << c.mode << " " << p;
    x += 20;
  }
  EXPECT_TRUE(rt::close_to(pixel_at(int(x) + 5, 5), {255, 0, 0, 128}, 1));
}

TEST_F(RendererDraw, WholePrimitivesAreBatched) {
  // Seven triangle vertices: two triangles, the seventh vertex dropped.
  set_color_rgb(1, 1, 0);
  begin_primitive(GL_TRIANGLES);
  const float xy[7][2] = {{0, 0}, {40, 0}, {0, 40}, {100, 0}, {140, 0}, {100, 40}, {300, 300}};
  for (const auto& v : xy) emit_vertex_xy(v[0], v[1]);
  end_primitive();
  EXPECT_EQ(r().batch.size(), 6u);
  EXPECT_EQ(r().batch_mode, uint32_t(GL_TRIANGLES));
  EXPECT_FALSE(lit(pixel_at(5, 5))) << "drawn before the batch was flushed";
  flush_batch();
  EXPECT_TRUE(r().batch.empty());
  EXPECT_TRUE(lit(pixel_at(5, 5)));
  EXPECT_TRUE(lit(pixel_at(105, 5)));

  // Five line vertices: two lines. Then two triangle vertices append
  // nothing, but the mode change draws the lines first.
  begin_primitive(GL_LINES);
  for (int i = 0; i < 5; ++i) emit_vertex_xy(0, 100.5f + 10 * i);
  end_primitive();
  EXPECT_EQ(r().batch.size(), 4u);
  set_color_rgb(1, 0, 0);
  begin_primitive(GL_LINES);
  emit_vertex_xy(200, 100.5f);
  emit_vertex_xy(260, 100.5f);
  end_primitive();
  EXPECT_EQ(r().batch.size(), 6u);
  begin_primitive(GL_TRIANGLES);
  emit_vertex_xy(0, 0);
  emit_vertex_xy(1, 1);
  end_primitive();
  EXPECT_TRUE(r().batch.empty());
  EXPECT_EQ(r().batch_mode, uint32_t(GL_TRIANGLES));
  EXPECT_TRUE(rt::close_to(pixel_at(230, 100), {255, 0, 0, 255}, 0)) << pixel_at(230, 100);

  // Vertices outside a primitive and an end without a begin do nothing.
  emit_vertex_xy(5, 5);
  end_primitive();
  EXPECT_TRUE(r().batch.empty());
}

TEST_F(RendererDraw, StateSetterDrawsThePendingBatchUnderTheOldState) {
  // With this blend function a primitive drawn after blending is switched
  // on leaves no trace.
  glBlendFunc(GL_ZERO, GL_ONE);
  set_color_rgb(0, 1, 0);
  rt::draw_rect(0, 0, 10, 10);
  renderer_enable(GL_BLEND);
  EXPECT_TRUE(r().batch.empty());
  rt::draw_rect(20, 0, 30, 10);
  flush_batch();
  EXPECT_TRUE(rt::close_to(pixel_at(5, 5), {0, 255, 0, 255}, 0));
  EXPECT_FALSE(lit(pixel_at(25, 5)));

  // A state change between begin and end applies to the whole primitive.
  renderer_disable(GL_BLEND);
  begin_primitive(GL_TRIANGLES);
  emit_vertex_xy(40, 0);
  emit_vertex_xy(50, 0);
  renderer_enable(GL_BLEND);
  emit_vertex_xy(40, 10);
  end_primitive();
  flush_batch();
  EXPECT_FALSE(lit(pixel_at(42, 2)));
}

TEST_F(RendererDraw, BatchLimit) {
  rt::CallCounter calls;
  set_color_rgb(0, 1, 0);
  begin_primitive(GL_POINTS);
  emit_vertex_xy(1.5f, 1.5f);
  for (int i = 1; i < 65535; ++i) emit_vertex_xy(600.5f, 400.5f);
  end_primitive();
  EXPECT_EQ(r().batch.size(), 65535u);
  EXPECT_EQ(calls.buffer_data, 0);
  point(3.5f, 1.5f);
  EXPECT_TRUE(r().batch.empty());
  EXPECT_EQ(calls.buffer_data, 1);
  EXPECT_EQ(calls.last_buffer_bytes, 65536 * 48);
  EXPECT_TRUE(lit(pixel_at(1, 1)));
  EXPECT_TRUE(lit(pixel_at(3, 1)));

  // 21,845 triangles and one more: 65,538 vertices in one draw.
  for (int i = 0; i < 21845; ++i) {
    begin_primitive(GL_TRIANGLES);
    emit_vertex_xy(600, 400);
    emit_vertex_xy(601, 400);
    emit_vertex_xy(600, 401);
    end_primitive();
  }
  EXPECT_EQ(r().batch.size(), 65535u);
  begin_primitive(GL_TRIANGLES);
  for (int i = 0; i < 3; ++i) emit_vertex_xy(0, 0);
  end_primitive();
  EXPECT_TRUE(r().batch.empty());
  EXPECT_EQ(calls.buffer_data, 2);
  EXPECT_EQ(calls.last_buffer_bytes, 65538 * 48);
}

TEST_F(RendererDraw, OtherModesAreDrawnAtOnce) {
  rt::CallCounter calls;
  // A pending triangle batch, then a fan of five: the batch is drawn first,
  // then the whole fan; the fan is never batched.
  set_color_rgb(1, 0, 0);
  rt::draw_rect(0, 0, 10, 10);
  set_color_rgb(0, 0, 1);
  begin_primitive(GL_TRIANGLE_FAN);
  const float fan[5][2] = {{5, 5}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (const auto& v : fan) emit_vertex_xy(v[0], v[1]);
  end_primitive();
  EXPECT_TRUE(r().batch.empty());
  EXPECT_EQ(calls.buffer_data, 2);
  EXPECT_EQ(calls.last_buffer_bytes, 5 * 48);
  EXPECT_EQ(r().batch_mode, uint32_t(GL_TRIANGLES));
  EXPECT_TRUE(rt::close_to(pixel_at(5, 5), {0, 0, 255, 255}, 0)) << "order of the draws";

  begin_primitive(GL_LINE_LOOP);
  emit_vertex_xy(100.5f, 100.5f);
  emit_vertex_xy(150.5f, 100.5f);
  emit_vertex_xy(150.5f, 150.5f);
  end_primitive();
  EXPECT_EQ(calls.buffer_data, 3);
  EXPECT_TRUE(r().batch.empty());
  EXPECT_TRUE(lit(pixel_at(125, 100)));

  // An empty strip draws only the pending batch.
  point(200.5f, 200.5f);
  begin_primitive(GL_TRIANGLE_STRIP);
  end_primitive();
  EXPECT_EQ(calls.buffer_data, 4);
  EXPECT_TRUE(r().batch.empty());
}

TEST_F(RendererDraw, UniformUploadsOnlyWhenSomethingChanged) {
  rt::CallCounter calls;
  auto draw = [&] {
    int before = calls.uniform_calls();
    point(1.5f, 1.5f);
    flush_batch();
    return calls.uniform_calls() - before;
  };
  EXPECT_EQ(draw(), 4 + 11) << "the first draw uploads everything";
  EXPECT_EQ(draw(), 0);
  renderer_enable(GL_DEPTH_TEST);  // a GL capability: no uniform
  renderer_chroma_test(true);      // no texture: the per-texture values stay
  EXPECT_EQ(draw(), 0);
  renderer_shade_model(GL_SMOOTH);
  EXPECT_EQ(draw(), 11);
  // Nothing drawn, nothing uploaded.
  renderer_fog_f(GL_FOG_START, 3);
  EXPECT_EQ(calls.uniform_calls(), 4 + 11 + 11);
  flush_batch();
  EXPECT_EQ(calls.uniform_calls(), 4 + 11 + 11);
}

}  // namespace

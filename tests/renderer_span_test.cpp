// Depth and stencil values drawn as points: what lands in the buffers, and
// the GL state put back exactly as it was.
#include <cmath>

#include "host/gl33.h"
#include "renderer_fixture.h"
#include "w3d/renderer_spans.h"

namespace {

using rt::pixel_at;

using RendererSpans = RendererTest;

// Snapshot of the GL state the span calls touch: the depth and stencil enables, the depth and
// colour masks, the depth and stencil functions, the stencil operations, the current program and
// the point size. A call can then be checked to leave each of them as it found them.
struct GlState {
  GLboolean depth_test, stencil_test, depth_mask;
  GLboolean color_mask[4];
  GLint depth_func, stencil_func, stencil_ref, stencil_value_mask, stencil_write_mask;
  GLint stencil_fail, stencil_depth_fail, stencil_depth_pass, program;
  GLfloat point_size;

  // Queries whichever context is current, so one snapshot before a call and one after show
  // anything the call left changed.
  static GlState read() {
    GlState s;
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    s.stencil_test = glIsEnabled(GL_STENCIL_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depth_mask);
    glGetBooleanv(GL_COLOR_WRITEMASK, s.color_mask);
    glGetIntegerv(GL_DEPTH_FUNC, &s.depth_func);
    glGetIntegerv(GL_STENCIL_FUNC, &s.stencil_func);
    glGetIntegerv(GL_STENCIL_REF, &s.stencil_ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.stencil_value_mask);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &s.stencil_write_mask);
    glGetIntegerv(GL_STENCIL_FAIL, &s.stencil_fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.stencil_depth_fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.stencil_depth_pass);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetFloatv(GL_POINT_SIZE, &s.point_size);
    return s;
  }
};

// One expectation per field, so a failure names the piece of state that moved; colour mask entries
// carry their index.
void expect_same(const GlState& a, const GlState& b) {
  EXPECT_EQ(a.depth_test, b.depth_test);
  EXPECT_EQ(a.stencil_test, b.stencil_test);
  EXPECT_EQ(a.depth_mask, b.depth_mask);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a.color_mask[i], b.color_mask[i]) << i;
  EXPECT_EQ(a.depth_func, b.depth_func);
  EXPECT_EQ(a.stencil_func, b.stencil_func);
  EXPECT_EQ(a.stencil_ref, b.stencil_ref);
  EXPECT_EQ(a.stencil_value_mask, b.stencil_value_mask);
  EXPECT_EQ(a.stencil_write_mask, b.stencil_write_mask);
  EXPECT_EQ(a.stencil_fail, b.stencil_fail);
  EXPECT_EQ(a.stencil_depth_fail, b.stencil_depth_fail);
  EXPECT_EQ(a.stencil_depth_pass, b.stencil_depth_pass);
  EXPECT_EQ(a.program, b.program);
  EXPECT_EQ(a.point_size, b.point_size);
}

// Buffers cleared to values no span writes: grey, depth 0.75, stencil 0.
void clear_buffers() {
  // A 0.5 clear reads back as 128 per channel (0.5 × 255 = 127.5, rounded), which is why the
  // colour checks allow a tolerance of 1.
  glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
  glClearDepth(0.75);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Odd state in force before the call: what the call must leave as it was.
void set_odd_state(bool depth_test, bool stencil_test) {
  // Most of these differ from GL's initial values, so a call that resets state to defaults rather
  // than to what was in force is caught; depth func GL_NEVER with a false depth mask would stop
  // any ordinary depth write.
  if (depth_test) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
  if (stencil_test) glEnable(GL_STENCIL_TEST); else glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_NEVER);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  glStencilFunc(GL_EQUAL, 3, 0x7F);
  glStencilOp(GL_KEEP, GL_INCR, GL_DECR);
  glPointSize(3.0f);
}

// Depth still lands in both rounds with GL_NEVER and a closed depth mask in force, so
// draw_depth_points sets its own depth state for the points and then restores the caller's.
TEST_F(RendererSpans, DepthPointsAreWrittenWhateverTheDepthState) {
  for (bool depth_test : {false, true}) {
    clear_buffers();
    // Stencil testing stays in force for the points: keep it passing.
    set_odd_state(depth_test, false);
    const GlState before = GlState::read();
    // x, y, depth triples; the .5 offsets put each point on a pixel centre, so (10.5, 20.5) covers
    // pixel (10, 20).
    const float points[] = {10.5f, 20.5f, 0.5f, 11.5f, 20.5f, 0.25f, 12.5f, 20.5f, 1.0f,
                            13.5f, 20.5f, 0.0f};
    draw_depth_points(4, points);
    expect_same(GlState::read(), before);

    const float want[] = {0.5f, 0.25f, 1.0f, 0.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rt::depth_at(10 + i, 20), want[i], 1e-6) << i;
    // The neighbours to the right, below and above keep the cleared 0.75: each point covers one
    // pixel although point size 3 is in force.
    EXPECT_NEAR(rt::depth_at(14, 20), 0.75f, 1e-6);
    EXPECT_NEAR(rt::depth_at(10, 21), 0.75f, 1e-6);
    EXPECT_NEAR(rt::depth_at(10, 19), 0.75f, 1e-6);
    // glClear honours the colour mask, so the mask is opened again; otherwise the next round's
    // clear_buffers would leave green and alpha uncleared.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The grey is intact: the points write depth only.
    EXPECT_TRUE(rt::close_to(pixel_at(10, 20), {128, 128, 128, 128}, 1)) << pixel_at(10, 20);
  }
}

// draw_depth_points must draw the pending batch before its points, or the rectangle would land
// over them.
TEST_F(RendererSpans, DepthPointsDrawThePendingBatchFirst) {
  clear_buffers();
  // A pending primitive at depth 0.5 (z = 0 maps to window depth 0.5),
  // then a span over it: the span lands last.
  glEnable(GL_DEPTH_TEST);
  // With GL_ALWAYS whatever draws last owns the depth, so the values read back show the order of
  // drawing.
  glDepthFunc(GL_ALWAYS);
  rt::draw_rect(0, 0, 10, 10, 0.0f);
  const float point[] = {2.5f, 2.5f, 0.125f};
  draw_depth_points(1, point);
  EXPECT_TRUE(r().batch.empty());
  // (2, 2) holds the point's 0.125, while (3, 3), inside the rectangle but not under the point,
  // holds the rectangle's 0.5.
  EXPECT_NEAR(rt::depth_at(2, 2), 0.125f, 1e-6);
  EXPECT_NEAR(rt::depth_at(3, 3), 0.5f, 1e-6);

  // No points: only the batch is drawn.
  rt::draw_rect(20, 0, 30, 10, 0.0f);
  // Set just before the empty call and read afterwards: even with no points to draw, the call
  // leaves the point size as it was.
  glPointSize(4.0f);
  draw_depth_points(0, point);
  EXPECT_TRUE(r().batch.empty());
  EXPECT_NEAR(rt::depth_at(25, 5), 0.5f, 1e-6);
  GLfloat size = 0;
  glGetFloatv(GL_POINT_SIZE, &size);
  EXPECT_EQ(size, 4.0f);
}

TEST_F(RendererSpans, StencilValuesInRuns) {
  clear_buffers();
  // Depth test on with GL_NEVER and stencil test off: the stencil values are written regardless of
  // either.
  set_odd_state(true, false);
  const GlState before = GlState::read();
  // x, y pairs with one int32 value per point; the first four share row 30 and the fifth is on row
  // 31.
  const float positions[] = {10.5f, 30.5f, 11.5f, 30.5f, 12.5f, 30.5f, 13.5f, 30.5f,
                             10.5f, 31.5f};
  const int32_t values[] = {5, 5, 7, 5, 255};
  draw_stencil_points(5, positions, values);
  expect_same(GlState::read(), before);

  const uint32_t want[] = {5, 5, 7, 5};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rt::stencil_at(10 + i, 30), want[i]) << i;
  EXPECT_EQ(rt::stencil_at(10, 31), 255u);
  // Pixels next to the points keep the cleared 0.
  EXPECT_EQ(rt::stencil_at(14, 30), 0u);
  EXPECT_EQ(rt::stencil_at(11, 31), 0u);
  // Neither colour nor depth is touched.
  EXPECT_NEAR(rt::depth_at(12, 30), 0.75f, 1e-6);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  EXPECT_TRUE(rt::close_to(pixel_at(12, 30), {128, 128, 128, 128}, 1));
}

// With write mask 0x0F only the low four bits reach the buffer over the cleared 0: 0xAB gives 0x0B
// and 0x5C gives 0x0C. The stencil test is on with GL_EQUAL against 3, which a cleared 0 would
// fail, yet the values land.
TEST_F(RendererSpans, StencilWriteMaskIsHonoured) {
  clear_buffers();
  set_odd_state(false, true);
  // Set before the snapshot, so expect_same also checks that the 0x0F mask is left in force.
  glStencilMask(0x0F);
  const GlState before = GlState::read();
  const float positions[] = {40.5f, 40.5f, 41.5f, 40.5f};
  const int32_t values[] = {0xAB, 0x5C};
  draw_stencil_points(2, positions, values);
  expect_same(GlState::read(), before);
  EXPECT_EQ(rt::stencil_at(40, 40), 0x0Bu);
  EXPECT_EQ(rt::stencil_at(41, 40), 0x0Cu);
}

}  // namespace

// The W3D depth and stencil span commands: writes drawn at W3D pixels, reads
// from GL window coordinates, results written element by element.
#include <cmath>
#include <cstdint>
#include <vector>

#include "import_patch.h"
#include "unanswered_queries.h"
#include "w3d_processor_fixture.h"

namespace {

using W3dSpans = W3dProcessorTest;

constexpr uint32_t kMarker = 0xA5A5A5A5;

// The GL row of a W3D row: W3D counts from the top, the span reads from the bottom.
uint32_t gl_row(uint32_t y) { return uint32_t(rt::kHeight - 1) - y; }

uint32_t marked(uint32_t bytes) {
  uint32_t a = th::guest().alloc(bytes);
  for (uint32_t i = 0; i < bytes; i += 4) th::guest().put_u32(a + i, kMarker);
  return a;
}

}  // namespace

TEST_F(W3dSpans, DepthWrittenAtZeroReadsBackAsZero) {
  th::Guest& g = th::guest();
  uint32_t depths = w3dt::place_f64s({0.0, 0.0, 0.0, -1.0});
  uint32_t mask = g.alloc(4);
  g.put_bytes(mask, "\x01\x00\x02\x01", 4);
  ASSERT_TRUE(run(kW3dWriteDepthSpan, {10, 5, 4, depths, mask}));
  EXPECT_NEAR(rt::depth_at(10, 5), 0.5f, 1e-6);
  EXPECT_EQ(rt::depth_at(11, 5), 1.0f);  // masked out: the cleared depth
  EXPECT_NEAR(rt::depth_at(12, 5), 0.5f, 1e-6);
  EXPECT_EQ(rt::depth_at(13, 5), 0.0f);
  EXPECT_EQ(rt::depth_at(10, 6), 1.0f);

  uint32_t results = marked(40);
  ASSERT_TRUE(run(kW3dReadDepthSpan, {10, gl_row(5), 4, results}));
  EXPECT_NEAR(g.f64(results), 0.0, 1e-6);
  EXPECT_EQ(g.f64(results + 8), 1.0);
  EXPECT_NEAR(g.f64(results + 16), 0.0, 1e-6);
  EXPECT_EQ(g.f64(results + 24), -1.0);
  EXPECT_EQ(g.u32(results + 32), kMarker);

  // Without a mask every element is written; depths that cannot be read are 0.
  ASSERT_TRUE(run(kW3dWriteDepthSpan, {20, 7, 2, 0x00001000, 0}));
  EXPECT_NEAR(rt::depth_at(20, 7), 0.5f, 1e-6);
  EXPECT_NEAR(rt::depth_at(21, 7), 0.5f, 1e-6);
  // A mask that cannot be read skips everything.
  ASSERT_TRUE(run(kW3dWriteDepthSpan, {30, 7, 2, depths, 0x00001000}));
  EXPECT_EQ(rt::depth_at(30, 7), 1.0f);
}

TEST_F(W3dSpans, SpanCountsAndResultAddresses) {
  th::Guest& g = th::guest();
  uint32_t results = marked(16);
  for (uint32_t n : {0u, 65537u}) {
    ASSERT_TRUE(run(kW3dReadDepthSpan, {0, 0, n, results}));
    ASSERT_TRUE(run(kW3dReadStencilSpan, {0, 0, n, results}));
    EXPECT_EQ(g.u32(results), kMarker) << n;
  }
  uint32_t depths = marked(8);
  ASSERT_TRUE(run(kW3dWriteDepthSpan, {0, 0, 65537, depths, 0}));
  ASSERT_TRUE(run(kW3dWriteDepthSpan, {0, 0, 0, depths, 0}));
  EXPECT_EQ(rt::depth_at(0, 0), 1.0f);

  // The most a span reads: 65,536 values, every one of them written.
  uint32_t many = marked(65536 * 8);
  ASSERT_TRUE(run(kW3dReadDepthSpan, {0, 0, 65536, many}));
  EXPECT_EQ(g.f64(many), 1.0);
  EXPECT_EQ(g.f64(many + (rt::kWidth - 1) * 8), 1.0);
  EXPECT_EQ(g.f64(many + rt::kWidth * 8), -1.0);
  EXPECT_EQ(g.f64(many + 65535 * 8), -1.0);
  uint32_t stencils = marked(65536 * 4);
  ASSERT_TRUE(run(kW3dReadStencilSpan, {0, 0, 65536, stencils}));
  EXPECT_EQ(g.u32(stencils), 0u);
  EXPECT_EQ(g.u32(stencils + rt::kWidth * 4), 0u);
  EXPECT_EQ(g.u32(stencils + 65535 * 4), 0u);

  // Results run off the end of memory, or start at 0: the rest is skipped.
  uint32_t end = g.main_end();
  g.put_u32(end - 4, kMarker);
  ASSERT_TRUE(run(kW3dReadDepthSpan, {0, 0, 3, end - 12}));
  EXPECT_EQ(g.f64(end - 12), 1.0);
  EXPECT_EQ(g.u32(end - 4), kMarker);  // the second result would straddle the end
  ASSERT_TRUE(run(kW3dReadStencilSpan, {0, 0, 4, end - 8}));
  EXPECT_EQ(g.u32(end - 8), 0u);
  EXPECT_EQ(g.u32(end - 4), 0u);
  ASSERT_TRUE(run(kW3dReadDepthSpan, {0, 0, 4, 0}));
  ASSERT_TRUE(run(kW3dReadStencilSpan, {0, 0, 4, 0}));

  // A read row that pixel-store settings left by the pass-through would
  // move past its buffer is read as it is, and the settings stay.
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0x100000);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0x100000);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0x1000);
  uint32_t row = marked(16);
  ASSERT_TRUE(run(kW3dReadDepthSpan, {0, 0, 2, row}));
  EXPECT_EQ(g.f64(row), 1.0);
  EXPECT_EQ(g.f64(row + 8), 1.0);
  GLint skip = 0;
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip);
  EXPECT_EQ(skip, 0x100000);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);

  // A driver that gives no answer for them: they are set to 0 all the same,
  // with no value to put back, and the row lands in the results.
  glPixelStorei(GL_PACK_SKIP_PIXELS, 1);
  glPixelStorei(GL_PACK_SKIP_ROWS, 1);
  {
    th::ImportPatch query("opengl32.dll", "glGetIntegerv", reinterpret_cast<void*>(&UnansweredIntegers::get));
    UnansweredIntegers::real = reinterpret_cast<decltype(UnansweredIntegers::real)>(query.original());
    UnansweredIntegers::silent = {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_PIXELS, GL_PACK_SKIP_ROWS};
    row = marked(16);
    ASSERT_TRUE(run(kW3dReadDepthSpan, {0, 0, 2, row}));
    UnansweredIntegers::silent.clear();
  }
  EXPECT_EQ(g.f64(row), 1.0);
  EXPECT_EQ(g.f64(row + 8), 1.0);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skip);
  EXPECT_EQ(skip, 0);
}

// Only pixels inside the framebuffer are read from GL, also for rows and
// columns near the 32-bit limits, which GL itself must never be handed; every
// result is written, those of pixels outside as a zero value: depth -1.0,
// stencil 0.
TEST_F(W3dSpans, ReadsOutsideTheFramebufferGiveZeroValues) {
  struct Case {
    const char* name;
    int32_t x, y;
    uint32_t n;
    uint32_t first, count;  // the results read from the framebuffer
  };
  const Case cases[] = {
      {"row far above", 0, INT32_MAX, 1, 0, 0},
      {"row below", 0, -1, 4, 0, 0},
      {"row just above", 0, rt::kHeight, 4, 0, 0},
      {"row far below", 5, INT32_MIN, 4, 0, 0},
      {"left edge", -2, 0, 4, 2, 2},
      {"right edge", rt::kWidth - 2, rt::kHeight - 1, 4, 0, 2},
      {"wider than the row", -1, 3, 65536, 1, rt::kWidth},
      {"columns far right", INT32_MAX, 0, 65536, 0, 0},
      {"columns far left", INT32_MIN, 0, 65536, 0, 0},
  };
  th::Guest& g = th::guest();
  // A stencil that no outside pixel's 0 can be taken for.
  glClearStencil(0x5A);
  glClear(GL_STENCIL_BUFFER_BIT);
  glClearStencil(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t depths = marked(c.n * 8), stencils = marked(c.n * 4);
    ASSERT_TRUE(run(0x8019, {uint32_t(c.x), uint32_t(c.y), c.n, depths}));
    ASSERT_TRUE(run(0x801F, {uint32_t(c.x), uint32_t(c.y), c.n, stencils}));
    for (uint32_t i = 0; i < c.n; ++i) {
      const bool inside = i >= c.first && i - c.first < c.count;
      // The cleared depth reads back as 1.0.
      ASSERT_EQ(g.u32(depths + 8 * i), inside ? 0x3FF00000u : 0xBFF00000u) << i;
      ASSERT_EQ(g.u32(depths + 8 * i + 4), 0u) << i;
      ASSERT_EQ(g.u32(stencils + 4 * i), inside ? 0x5Au : 0u) << i;
    }
  }
}

TEST_F(W3dSpans, StencilBlocksOfEachElementSize) {
  th::Guest& g = th::guest();
  uint32_t bytes = g.place_bytes("\x05\x05\x07\x05", 4);
  uint32_t shorts = w3dt::place_u16s({0x1234, 0xFF01});
  uint32_t words = g.place_words({0x12345678, 0xFFFFFF02});
  uint32_t results = marked(16);

  ASSERT_TRUE(run(kW3dWriteStencilBlock, {20, 10, 4, 1, 1, bytes, 0}));
  ASSERT_TRUE(run(kW3dReadStencilSpan, {20, gl_row(10), 4, results}));
  EXPECT_EQ(std::vector<uint32_t>({g.u32(results), g.u32(results + 4), g.u32(results + 8),
                                   g.u32(results + 12)}),
            std::vector<uint32_t>({5, 5, 7, 5}));

  ASSERT_TRUE(run(kW3dWriteStencilBlock, {20, 11, 2, 1, 2, shorts, 0}));
  ASSERT_TRUE(run(kW3dReadStencilSpan, {20, gl_row(11), 2, results}));
  EXPECT_EQ(g.u32(results), 0x34u);
  EXPECT_EQ(g.u32(results + 4), 0x01u);

  ASSERT_TRUE(run(kW3dWriteStencilBlock, {20, 12, 2, 1, 4, words, 0}));
  ASSERT_TRUE(run(kW3dReadStencilSpan, {20, gl_row(12), 2, results}));
  EXPECT_EQ(g.u32(results), 0x78u);
  EXPECT_EQ(g.u32(results + 4), 0x02u);

  // Values that cannot be read write 0; other sizes and height 0 do nothing.
  ASSERT_TRUE(run(kW3dWriteStencilBlock, {20, 10, 1, 1, 1, 0x00001000, 0}));
  EXPECT_EQ(rt::stencil_at(20, 10), 0u);
  for (uint32_t size : {0u, 3u, 8u}) ASSERT_TRUE(run(kW3dWriteStencilBlock, {21, 10, 1, 1, size, bytes, 0}));
  ASSERT_TRUE(run(kW3dWriteStencilBlock, {21, 10, 1, 0, 1, bytes, 0}));
  EXPECT_EQ(rt::stencil_at(21, 10), 5u);
}

// One row of mask bytes applies to every row; the write mask in force
// limits the bits written.
TEST_F(W3dSpans, StencilMasks) {
  th::Guest& g = th::guest();
  uint32_t values = g.alloc(8);
  g.put_bytes(values, "\xF9\xF9\xF9\xF9\xF9\xF9\xF9\xF9", 8);
  uint32_t mask = g.alloc(4);
  g.put_bytes(mask, "\x01\x00\x01\x00", 4);
  ASSERT_TRUE(run(kW3dWriteStencilBlock, {4, 4, 4, 2, 1, values, mask}));
  for (int y = 4; y <= 5; ++y)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(rt::stencil_at(x, y), x % 2 == 0 ? 0xF9u : 0u) << x << "," << y;

  ASSERT_TRUE(run(kW3dStencilMask, {0x0F}));
  ASSERT_TRUE(run(kW3dWriteStencilBlock, {5, 4, 1, 1, 1, values, 0}));
  EXPECT_EQ(rt::stencil_at(5, 4), 0x09u);
  ASSERT_TRUE(run(kW3dStencilMask, {0xFF}));
}

// At most 4,194,304 elements per block: the mask keeps the drawing small
// while the count is at the bound.
TEST_F(W3dSpans, StencilBlockBound) {
  th::Guest& g = th::guest();
  const uint32_t bound = 4194304;
  uint32_t mask = g.alloc(bound + 1);
  g.put_u8(mask + 3, 1);
  uint32_t values = g.alloc(8);
  g.put_bytes(values, "\x00\x00\x00\x06", 4);
  ASSERT_TRUE(run(kW3dWriteStencilBlock, {0, 20, bound + 1, 1, 1, values, mask}));
  EXPECT_EQ(rt::stencil_at(3, 20), 0u);
  // A wider block is not wrapped.
  ASSERT_TRUE(run(kW3dWriteStencilBlock, {0, 20, bound / 2, 2, 1, values, mask}));
  EXPECT_EQ(rt::stencil_at(3, 20), 6u);
  EXPECT_EQ(rt::stencil_at(3, 21), 0u);  // row 1 reads beyond the values: 0
}

// Blocks of emulated memory: one resolved pointer only for a block that is
// backed and contiguous all through, holes in a linear host mapping
// included; and what the library does with a block that runs through such a
// hole (a command buffer, a glReadPixels target, a client array): nothing,
// and nothing of it touches the hole.
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "common/gl.h"
#include "common/guest_memory.h"
#include "decoder_dll_fixture.h"
#include "test_host.h"

namespace {

constexpr uint32_t kHole = th::kHoleBase;
constexpr uint32_t kAfterHole = th::kHoleBase + th::kHoleSize;

// Page kMisplacedPage of the main region is handed out as the host memory
// two pages further on: every address resolves, but not contiguously.
constexpr uint32_t kMisplacedPage = th::kMainBase + 0x10000;
extern "C" void* resolve_misplaced(uint32_t a) {
  if (a >= kMisplacedPage && a - kMisplacedPage < 0x1000) return th::guest().host(a + 0x2000);
  return th::guest_resolve(a);
}

TEST(GuestMemory, BlocksResolveOnlyWhenBackedAndContiguousThroughout) {
  struct Case {
    const char* what;
    uint32_t address;
    uint64_t length;
    AddressResolver resolve;
    bool resolves;
  };
  const Case cases[] = {
      {"up to the hole", kHole - 0x100, 0x100, th::guest_resolve, true},
      {"from the end of the hole on", kAfterHole, 0x3000, th::guest_resolve, true},
      {"one whole page", th::kLinearBase, 0x1000, th::guest_resolve, true},
      {"through the hole, both ends backed", kHole - 0x10, 0x1020, th::guest_resolve, false},
      {"from a page start through the hole", kHole - 0x1000, 0x3000, th::guest_resolve, false},
      {"the whole linear region", th::kLinearBase, th::kLinearSize, th::guest_resolve, false},
      {"last byte in the hole", kHole - 4, 5, th::guest_resolve, false},
      {"first byte in the hole", kAfterHole - 1, 2, th::guest_resolve, false},
      {"a megabyte of the main region", th::kMainBase + 0x10, 0x100000, th::guest_resolve, true},
      {"across the seam of the split regions", th::kSplitBase + th::kSplitSize - 8, 16, th::guest_resolve,
       false},
      {"a misplaced page inside", kMisplacedPage - 0x10, 0x1020, resolve_misplaced, false},
      {"ends beside a misplaced page", kMisplacedPage - 0x10, 0x10, resolve_misplaced, true},
      {"wraps the address space", 0xFFFFFFF0u, 0x20, th::guest_resolve, false},
      {"the last page of the space", th::kTopBase, 0x1000, th::guest_resolve, true},
  };
  for (const Case& c : cases) {
    th::resolve_calls = 0;
    void* p = resolve_range(c.resolve, c.address, c.length);
    EXPECT_EQ(p != nullptr, c.resolves) << c.what;
    if (c.resolves) {
      EXPECT_EQ(p, th::guest().host(c.address)) << c.what;
    }
    EXPECT_LE(th::resolve_calls, th::block_resolve_calls(c.length)) << c.what;
  }
  EXPECT_EQ(th::check_tripwires(), "");
}

// End to end on a legacy context of the library.
class LinearHole : public CommandStreamSuite {
 protected:
  static constexpr int kSize = 64;

  static void SetUpTestSuite() {
    open_library(kSize, kSize);
    context_ = lib.create(0, 0, kSize, kSize, 0);
  }
  static void TearDownTestSuite() { close_library(); }

  void SetUp() override {
    CommandStreamSuite::SetUp();
    ASSERT_NE(context_, 0u);
    th::check_tripwires();
    clear_to(0, 0, 1);
  }
  void TearDown() override { EXPECT_EQ(th::check_tripwires(), ""); }

  static void clear_to(float r, float g, float b) {
    th::CommandWriter w;
    w.cmd(op::glClearColor, {th::fbits(r), th::fbits(g), th::fbits(b), th::fbits(1)}).cmd(op::glClear, {GL_COLOR_BUFFER_BIT});
    execute(context_, w);
  }

  // Writes the buffer's words from `address` on, leaving out those that
  // fall into the hole: the guest cannot write there either.
  static void place_at(uint32_t address, const std::vector<uint32_t>& words) {
    for (size_t i = 0; i < words.size(); ++i)
      for (uint32_t b = 0; b < 4; ++b)
        if (th::guest().host(address + uint32_t(4 * i) + b))
          th::guest().put_u8(address + uint32_t(4 * i) + b, uint8_t(words[i] >> (24 - 8 * b)));
  }

  static uint32_t centre() { return th::read_pixel_rgba(kSize / 2, kSize / 2); }

  static inline uint32_t context_ = 0;
};

// Commands that end right at the hole: on their own they run; as the start
// of a buffer that goes on through the hole, nothing of it runs.
TEST_F(LinearHole, CommandBufferThroughTheHoleIsNotExecuted) {
  th::CommandWriter w;
  w.cmd(op::glClearColor, {th::fbits(1), 0, 0, th::fbits(1)}).cmd(op::glClear, {GL_COLOR_BUFFER_BIT});
  const uint32_t start = kHole - w.length();
  place_at(start, w.data());
  EXPECT_EQ(lib.execute(context_, start, w.length() + th::kHoleSize + 8), 0u);
  EXPECT_EQ(centre(), 0x0000FFFFu);
  lib.execute(context_, start, w.length());
  EXPECT_EQ(centre(), 0xFF0000FFu);
}

// A glReadPixels target of 64 x 32 RGBA pixels that begins 64 bytes before
// the hole: nothing is written, in front of the hole or in it.
TEST_F(LinearHole, ReadPixelsTargetThroughTheHoleIsNotWritten) {
  const uint32_t target = kHole - 64;
  th::CommandWriter w;
  w.cmd(op::glReadPixels, {0, 0, kSize, kSize / 2, GL_RGBA, GL_UNSIGNED_BYTE, target});
  execute(context_, w);
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(th::guest().u8(target + i), 0) << i;
  // The same read in one piece of memory is written.
  w.clear();
  const uint32_t whole = th::kLinearBase + 0x1000;
  w.cmd(op::glReadPixels, {0, 0, kSize, kSize / 2, GL_RGBA, GL_UNSIGNED_BYTE, whole});
  execute(context_, w);
  EXPECT_EQ(th::guest().u32(whole), 0x0000FFFFu);
}

// A client-array draw of one triangle over the whole window whose second
// vertex lies in the hole and whose other two lie on either side of it:
// nothing is drawn. The same vertices in one piece of memory draw.
TEST_F(LinearHole, ClientArrayThroughTheHoleIsNotDrawn) {
  const uint32_t stride = 0x810;
  const float corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
  auto draw_at = [&](uint32_t base) {
    for (uint32_t v = 0; v < 3; ++v)
      for (uint32_t k = 0; k < 2; ++k)
        if (th::guest().host(base + v * stride + 4 * k)) th::guest().put_f32(base + v * stride + 4 * k, corners[v][k]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    th::CommandWriter w;
    w.cmd(op::glColor4f, {th::fbits(1), 0, 0, th::fbits(1)});
    w.cmd(0x9000, {GL_TRIANGLES, 0, 3, 0, 0, 1, 2, GL_FLOAT, stride, base, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0});
    execute(context_, w);
  };
  draw_at(kHole - 0x10);
  EXPECT_EQ(centre(), 0x0000FFFFu);
  draw_at(th::kLinearBase + 0x30000);
  EXPECT_EQ(centre(), 0xFF0000FFu);
}

}  // namespace

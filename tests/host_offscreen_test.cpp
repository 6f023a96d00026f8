// Offscreen contexts as the host side sees them: a hidden window, the
// framebuffer object's size following the window, captures from it.
#include <GL/gl.h>
#include "capture_support.h"
#include "common/protocol.h"
#include "env.h"
#include "host_fixture.h"

using HostOffscreenTest = HostTest;

TEST_F(HostOffscreenTest, HiddenWindowAndTargetFollowTheSize) {
  uint32_t offscreen = create(kCreateOffscreen, 30, 20);
  ASSERT_TRUE(offscreen);
  Context* c = find_context(offscreen);
  EXPECT_TRUE(c->offscreen);
  EXPECT_FALSE(IsWindowVisible(c->window));
  EXPECT_NE(c->target.framebuffer, 0u);
  EXPECT_EQ(c->target.width, 30);
  EXPECT_EQ(c->target.height, 20);

  uint32_t other = create(0);
  ASSERT_TRUE(other);
  // The same size: the window moves, nothing is activated.
  EXPECT_EQ(move(offscreen, 5, 6, 30, 20), 0u);
  EXPECT_EQ(current_context, find_context(other));
  RECT r;
  GetWindowRect(c->window, &r);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  // A new size rebuilds the framebuffer object with the context current.
  EXPECT_EQ(move(offscreen, 5, 6, 12, 8), 0u);
  EXPECT_EQ(current_context, c);
  EXPECT_EQ(c->target.width, 12);
  EXPECT_EQ(c->target.height, 8);
}

TEST_F(HostOffscreenTest, CaptureReadsTheFramebufferObject) {
  th::ScopedEnv env;
  std::string dir = th::current_dir();
  env.set("VELLORAN_CAPTURE_DIR", dir.c_str());
  uint32_t id = create(kCreateOffscreen | kCreateDepth24, 3, 2);
  ASSERT_TRUE(id);
  glClearColor(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(swap(id, 0), 0u);  // no read-back target: nothing presented
  EXPECT_EQ(find_context(id)->frame_counter, 1u);
  expect_uniform_capture(file_bytes(dir + "\\context01_000.bmp"),
                         {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0x30, 0x20, 0x10, 0, 0, 0}, 2);
}

// Batched W3D vertices are drawn before every command outside the W3D range,
// the bad ones included, so that GL calls of the stream see them in order.
#include "common/gl.h"
#include "fixture.h"
#include "passthrough_opcodes.h"
#include "w3d_command_support.h"

namespace {

constexpr int kW = 64, kH = 48;

void covering_triangle(th::CommandWriter& w, float r, float g, float b) {
  w3dt::covering_triangle(w, kW, kH, r, g, b);
}

}  // namespace

using DecoderFlush = LibraryTest;

TEST_F(DecoderFlush, PendingW3dBatchIsDrawnBeforeOtherCommands) {
  uint32_t id = lib.create(0, 0, kW, kH, kCreateCore);
  ASSERT_NE(id, 0u);

  // The red triangle is drawn before the clear, not after it.
  th::CommandWriter w;
  covering_triangle(w, 1, 0, 0);
  w.cmd(op::glClearColor, {0, 0, th::fbits(1), th::fbits(1)}).cmd(op::glClear, {GL_COLOR_BUFFER_BIT});
  EXPECT_EQ(lib.execute(id, w.place(), w.length()), 0u);
  th::CommandWriter flush;
  flush.cmd(op::glFlush);
  lib.execute(id, flush.place(), flush.length());
  EXPECT_EQ(th::read_pixel_rgba(kW / 2, kH / 2) >> 8, 0x0000FFu);

  // A bad command draws the batch too, before it ends the buffer.
  w.clear();
  covering_triangle(w, 0, 1, 0);
  w.cmd(0, {});
  EXPECT_EQ(lib.execute(id, w.place(), w.length()), 0u);
  EXPECT_EQ(th::read_pixel_rgba(kW / 2, kH / 2) >> 8, 0x00FF00u);
}

// Context ids, activation and the bookkeeping of vl_execute, seen from inside.
#include "host_fixture.h"

namespace {

HGLRC gl_of(uint32_t id) { return find_context(id)->gl_context; }

}  // namespace

using HostRegistryTest = HostTest;

TEST_F(HostRegistryTest, IdsWrapAfterTheLastAndSkipIdsStillInUse) {
  uint32_t first = create(0);
  ASSERT_EQ(first, 1u);
  next_context_id = UINT32_MAX;
  EXPECT_EQ(create(0), UINT32_MAX);
  // 1 is still registered: the wrapped counter moves past it.
  EXPECT_EQ(create(0), 2u);
  EXPECT_EQ(next_context_id, 3u);
  EXPECT_NE(find_context(1), nullptr);
  EXPECT_EQ(context_registry.size(), 3u);
}

TEST_F(HostRegistryTest, ActivationSwitchesOnlyOnChange) {
  uint32_t a = create(0);
  uint32_t b = create(0);
  ASSERT_TRUE(a && b);
  // Creation leaves the new context current.
  EXPECT_EQ(current_context, find_context(b));
  EXPECT_EQ(wglGetCurrentContext(), gl_of(b));

  execute_empty(a);
  EXPECT_EQ(wglGetCurrentContext(), gl_of(a));
  execute_empty(b);
  EXPECT_EQ(wglGetCurrentContext(), gl_of(b));

  // Behind the library's back: a call for the context it thinks is current
  // must not make anything current.
  wglMakeCurrent(nullptr, nullptr);
  execute_empty(b);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  execute_empty(a);
  EXPECT_EQ(wglGetCurrentContext(), gl_of(a));
}

TEST_F(HostRegistryTest, FreeingLeavesNothingCurrentAndTheNextCallActivatesAgain) {
  uint32_t a = create(0);
  uint32_t b = create(0);
  ASSERT_TRUE(a && b);
  execute_empty(a);
  ASSERT_EQ(current_context, find_context(a));
  free(b);  // not the current one
  EXPECT_EQ(current_context, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  execute_empty(a);
  EXPECT_EQ(wglGetCurrentContext(), gl_of(a));
  EXPECT_EQ(current_context, find_context(a));
}

TEST_F(HostRegistryTest, UnknownIdsChangeNothing) {
  uint32_t a = create(0);
  ASSERT_TRUE(a);
  uint32_t buffer = th::guest().alloc(16);
  uint32_t b = create(0);
  free(b);
  wglMakeCurrent(nullptr, nullptr);
  current_context = nullptr;
  for (uint32_t id : {0u, b, 12345u, UINT32_MAX}) {
    EXPECT_EQ(execute(id, buffer, 0), 0u);
    EXPECT_EQ(swap(id), 0u);
    EXPECT_EQ(move(id, 0, 0, 10, 10), 0u);
    EXPECT_EQ(free(id), 0u);
    EXPECT_EQ(current_context, nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
  }
  EXPECT_EQ(context_registry.size(), 1u);
}

TEST_F(HostRegistryTest, ExecuteCountsBuffersThatResolveOnly) {
  th::ScopedEnv env;
  env.set("VELLORAN_PROFILE", "1");
  uint32_t a = create(0);
  ASSERT_TRUE(a);
  Context* c = find_context(a);
  ASSERT_TRUE(c->profiling);
  th::CommandWriter flushes;
  for (int i = 0; i < 10; ++i) flushes.cmd(91);  // glFlush
  uint32_t buffer = flushes.place();
  execute(a, buffer, 0);  // resolves: one buffer of 0 bytes
  execute(a, buffer, 40);
  EXPECT_EQ(c->total_buffers, 2u);
  EXPECT_EQ(c->total_bytes, 40u);
  EXPECT_EQ(c->profile_buffers, 2u);
  EXPECT_EQ(c->profile_bytes, 40u);

  // Unbacked, running past the end of backed memory, or across host blocks.
  const std::pair<uint32_t, uint32_t> bad[] = {
      {0, 4}, {0x10, 0}, {th::guest().main_end() - 8, 12},
      {th::kSplitBase + th::kSplitSize - 8, 16}, {0xFFFFFFFC, 8}};
  for (auto [address, length] : bad) EXPECT_EQ(execute(a, address, length), 0u) << address;
  EXPECT_EQ(c->total_buffers, 2u);
  EXPECT_EQ(c->total_bytes, 40u);
  EXPECT_EQ(c->profile_buffers, 2u);
}

TEST_F(HostRegistryTest, TraceFlagFollowsTheFrameOfEachContext) {
  th::ScopedEnv env;
  env.set("VELLORAN_TRACE_FRAME", "0");
  uint32_t a = create(0);
  uint32_t b = create(0);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(trace_frame, 0);
  execute_empty(a);
  EXPECT_TRUE(trace_current_buffer);
  swap(a);
  execute_empty(a);
  EXPECT_FALSE(trace_current_buffer);
  execute_empty(b);  // b has not presented yet
  EXPECT_TRUE(trace_current_buffer);
  // Set even when the buffer then does not resolve.
  execute(a, 0, 4);
  EXPECT_FALSE(trace_current_buffer);
  trace_frame = -1;
  execute_empty(b);
  EXPECT_FALSE(trace_current_buffer);
}

TEST_F(HostRegistryTest, OnscreenContextsAreNotActivatedToFinishOrMove) {
  uint32_t a = create(0);
  uint32_t b = create(0);
  ASSERT_TRUE(a && b);
  execute_empty(a);
  EXPECT_EQ(finish(b), 0u);
  EXPECT_EQ(move(b, 1, 2, 20, 10), 0u);
  EXPECT_EQ(current_context, find_context(a));
  EXPECT_EQ(wglGetCurrentContext(), gl_of(a));
}

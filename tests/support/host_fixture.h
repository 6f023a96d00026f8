// White-box fixture: the library's own objects linked into the test binary,
// driven through their vl_ functions with the process-wide state reset to
// what a fresh load has. Logging from here goes to the linked copy's log,
// which the tests do not read; log lines are checked through the DLL.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "host/context.h"
#include "host/exports.h"
#include "host/settings.h"
#include "env.h"
#include "process_state.h"
#include "test_host.h"
#include "w3d/processor.h"

class HostTest : public ::testing::Test {
 protected:
  int window_width = 64;
  int window_height = 48;

  void SetUp() override {
    session_.open(window_width, window_height, false);
    reset_process_state();
    uni_resolve = &th::guest_resolve;
  }

  void TearDown() override {
    std::vector<uint32_t> ids;
    for (const auto& entry : context_registry) ids.push_back(entry.first);
    for (uint32_t id : ids) free(id);
    // Later white-box tests of other modules find the linked copy as loaded.
    reset_process_state();
    session_.close();
  }

  uint32_t create(uint32_t flags, int32_t width = 32, int32_t height = 24, int32_t x = 0,
                  int32_t y = 0) {
    uint32_t id = call(vl_create_context, th::create_args(x, y, width, height, flags));
    th::pump_messages();
    return id;
  }
  uint32_t free(uint32_t id) {
    uint32_t r = call(vl_free_context, th::context_args(id));
    th::pump_messages();
    return r;
  }
  uint32_t execute(uint32_t id, uint32_t address, uint32_t length) {
    return call(vl_execute, th::execute_args(id, address, length));
  }
  // An empty command buffer: vl_execute then only makes the context current
  // and polls its pending read-back.
  uint32_t execute_empty(uint32_t id) { return execute(id, th::guest().alloc(4), 0); }
  uint32_t swap(uint32_t id, uint32_t target = 0) {
    return call(vl_swap_buffers, th::swap_args(id, target));
  }
  uint32_t finish(uint32_t id) {
    return call(vl_finish_frame, th::context_args(id));
  }
  uint32_t move(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    return call(vl_move_window, th::move_args(id, x, y, width, height));
  }

  th::EmulatorSession session_;
  HWND& window_ = session_.window;

 private:
  // The emulator's argument block handed to the linked copy's entry point.
  static uint32_t call(uint32_t (*entry)(const HostArgs*), const th::HostArgs& args) {
    HostArgs a;
    std::memcpy(a.word, args.word, sizeof a.word);
    return entry(&a);
  }
};

// White-box fixture: the library's own objects linked into the test binary,
// driven through their vl_ functions with the process-wide state reset to
// what a fresh load has. Logging from here goes to the linked copy's log,
// which the tests do not read; log lines are checked through the DLL.
#pragma once
#include <gtest/gtest.h>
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
    saved_dir_ = th::current_dir();
    SetCurrentDirectoryA(th::make_temp_dir().c_str());
    th::guest().reset();
    reset_process_state();
    uni_resolve = &th::guest_resolve;
    window_ = th::create_emulator_window(window_width, window_height);
  }

  void TearDown() override {
    std::vector<uint32_t> ids;
    for (const auto& entry : context_registry) ids.push_back(entry.first);
    for (uint32_t id : ids) free(id);
    // Later white-box tests of other modules find the linked copy as loaded.
    reset_process_state();
    th::destroy_emulator_window(window_);
    SetCurrentDirectoryA(saved_dir_.c_str());
  }

  uint32_t create(uint32_t flags, int32_t width = 32, int32_t height = 24, int32_t x = 0,
                  int32_t y = 0) {
    HostArgs a = {};
    a.word[0] = uint32_t(x);
    a.word[1] = uint32_t(y);
    a.word[2] = uint32_t(width);
    a.word[3] = uint32_t(height);
    a.word[4] = flags;
    uint32_t id = vl_create_context(&a);
    th::pump_messages();
    return id;
  }
  uint32_t free(uint32_t id) {
    HostArgs a = {};
    a.word[0] = id;
    uint32_t r = vl_free_context(&a);
    th::pump_messages();
    return r;
  }
  uint32_t execute(uint32_t id, uint32_t address, uint32_t length) {
    HostArgs a = {};
    a.word[0] = length;
    a.word[1] = id;
    a.word[7] = address;
    return vl_execute(&a);
  }
  uint32_t swap(uint32_t id, uint32_t target = 0) {
    HostArgs a = {};
    a.word[0] = id;
    a.word[7] = target;
    return vl_swap_buffers(&a);
  }
  uint32_t move(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    HostArgs a = {};
    a.word[0] = uint32_t(x);
    a.word[1] = uint32_t(y);
    a.word[2] = uint32_t(width);
    a.word[3] = uint32_t(height);
    a.word[4] = id;
    return vl_move_window(&a);
  }

  HWND window_ = nullptr;

 private:
  std::string saved_dir_;
};

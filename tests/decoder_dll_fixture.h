// End-to-end fixture for the command stream: the library loaded as the
// emulator loads it, with its contexts, shared by a whole suite (creating
// contexts for every test would cost minutes on x86). The log is the
// library's, in the suite's own directory; each test reads the lines that its
// own buffers added.
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "env.h"
#include "passthrough_opcodes.h"
#include "test_host.h"

class CommandStreamSuite : public ::testing::Test {
 protected:
  // Loads the library over a fresh emulator window in a fresh directory.
  static void open_library(int width, int height) { session_.open(width, height); }

  // A legacy context; `trace_frame` sets VELLORAN_TRACE_FRAME for its creation.
  static uint32_t create_context(int width, int height, uint32_t flags, const char* trace_frame) {
    th::ScopedEnv env;
    env.set("VELLORAN_TRACE_FRAME", trace_frame);
    return lib.create(0, 0, width, height, flags);
  }

  static void close_library() { session_.close(); }

  void SetUp() override {
    ASSERT_TRUE(session_.loaded) << "cannot load " << th::dll_path();
    th::guest().reset();
    log_mark_ = th::log_lines().size();
  }

  // The log lines written since the test began.
  std::vector<std::string> new_log_lines() const {
    std::vector<std::string> lines = th::log_lines();
    return std::vector<std::string>(lines.begin() + long(std::min(log_mark_, lines.size())), lines.end());
  }

  static uint32_t execute(uint32_t id, const th::CommandWriter& buffer) {
    return lib.execute(id, buffer.place(), buffer.length());
  }

  static inline th::EmulatorSession session_;
  static inline th::Library& lib = session_.lib;

 private:
  size_t log_mark_ = 0;
};

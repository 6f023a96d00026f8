// The fixture of every end-to-end test: a fresh current directory (so the log
// starts empty), the emulator window, and the library freshly loaded.
#pragma once
#include <gtest/gtest.h>
#include "test_host.h"

class LibraryTest : public ::testing::Test {
 protected:
  // Client size of the emulator window; a test may change it before SetUp.
  int window_width = 640;
  int window_height = 480;

  void SetUp() override {
    session_.open(window_width, window_height);
    ASSERT_TRUE(session_.loaded) << "cannot load " << th::dll_path();
  }

  void TearDown() override { session_.close(); }

  th::EmulatorSession session_;
  th::Library& lib = session_.lib;
  HWND& window_ = session_.window;
};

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
    saved_dir_ = th::current_dir();
    SetCurrentDirectoryA(th::make_temp_dir().c_str());
    th::guest().reset();
    window_ = th::create_emulator_window(window_width, window_height);
    ASSERT_TRUE(lib.load(th::dll_path())) << "cannot load " << th::dll_path();
  }

  void TearDown() override {
    lib.unload();
    th::destroy_emulator_window(window_);
    SetCurrentDirectoryA(saved_dir_.c_str());
  }

  th::Library lib;
  HWND window_ = nullptr;

 private:
  std::string saved_dir_;
};

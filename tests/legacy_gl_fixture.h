// A legacy GL context of the suite's own, made once for the whole suite and
// current in every test, with emptied emulated memory and no GL error pending.
#pragma once
#include <gtest/gtest.h>
#include "common/gl.h"
#include "legacy_gl.h"
#include "test_host.h"

template <int kSize>
class LegacyGlSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { context_ok = th::create_legacy_gl(gl, kSize, kSize); }
  static void TearDownTestSuite() { th::destroy_legacy_gl(gl); }

  void SetUp() override {
    ASSERT_TRUE(context_ok) << "no legacy GL context";
    ASSERT_TRUE(th::make_legacy_gl_current(gl));
    th::guest().reset();
    while (::glGetError() != GL_NO_ERROR) {
    }
  }

  static inline th::LegacyGl gl;
  static inline bool context_ok = false;
};

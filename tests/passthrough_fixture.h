// White-box fixture for the command decoder and the GL pass-through: the
// library's decoder, linked into the test binary, run on buffers in emulated
// memory with a legacy GL context of the test's own current. One context for
// the whole suite; each test resets the state it relies on.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include "commands/decoder.h"
#include "common/gl.h"
#include "legacy_gl.h"
#include "passthrough_opcodes.h"
#include "test_host.h"
#include "w3d/processor.h"

class PassThroughTest : public ::testing::Test {
 protected:
  static constexpr int kSize = 32;

  static void SetUpTestSuite() { context_ok = th::create_legacy_gl(gl, kSize, kSize); }
  static void TearDownTestSuite() { th::destroy_legacy_gl(gl); }

  void SetUp() override {
    ASSERT_TRUE(context_ok) << "no legacy GL context";
    ASSERT_TRUE(th::make_legacy_gl_current(gl));
    th::guest().reset();
    trace_current_buffer = false;
    inside_gl_begin = false;
    while (::glGetError() != GL_NO_ERROR) {
    }
  }

  void TearDown() override {
    trace_current_buffer = false;
    inside_gl_begin = false;
  }

  // Places the buffer in emulated memory and runs it through the decoder,
  // `length` bytes of it (all by default).
  static uint32_t run(const th::CommandWriter& buffer) { return run(buffer, buffer.length()); }
  static uint32_t run(const th::CommandWriter& buffer, uint32_t length) {
    uint32_t address = buffer.place();
    return execute_command_buffer(th::guest().host(address), length, th::guest_resolve);
  }

  static GLint get_integer(GLenum pname) {
    GLint value = 0;
    ::glGetIntegerv(pname, &value);
    return value;
  }

  static inline th::LegacyGl gl;
  static inline bool context_ok = false;
};

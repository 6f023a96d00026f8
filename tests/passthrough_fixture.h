// White-box fixture for the command decoder and the GL pass-through: the
// library's decoder, linked into the test binary, run on buffers in emulated
// memory with a legacy GL context of the test's own current. One context for
// the whole suite; each test resets the state it relies on.
#pragma once
#include <gtest/gtest.h>
#include <cstdint>
#include "commands/decoder.h"
#include "common/gl.h"
#include "legacy_gl_fixture.h"
#include "passthrough_opcodes.h"
#include "test_host.h"
#include "w3d/processor.h"

constexpr int kPassThroughSize = 32;

class PassThroughTest : public LegacyGlSuite<kPassThroughSize> {
 protected:
  static constexpr int kSize = kPassThroughSize;

  void SetUp() override {
    LegacyGlSuite::SetUp();
    trace_current_buffer = false;
    inside_gl_begin = false;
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

};

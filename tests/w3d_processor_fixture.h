// White-box fixture of the W3D processor tests: the renderer tests' shared
// core context and renderer, with W3D commands placed in emulated memory and
// handed to the processor as the decoder would.
#pragma once
#include <cstdint>
#include <vector>

#include "host/context.h"
#include "renderer_fixture.h"
#include "test_host.h"
#include "w3d/processor.h"
#include "w3d/processor_primitives.h"
#include "w3d_command_support.h"

class W3dProcessorTest : public RendererTest {
 protected:
  void SetUp() override {
    RendererTest::SetUp();
    th::guest().reset();
    trace_current_buffer = false;
    trace_texture_commands = false;
    vertex_state = VertexState{};
    // The library asks its current context how large the framebuffer is;
    // here that is the shared framebuffer object.
    framebuffer_context_.offscreen = true;
    framebuffer_context_.target.framebuffer = 1;
    framebuffer_context_.target.width = rt::kWidth;
    framebuffer_context_.target.height = rt::kHeight;
    current_context = &framebuffer_context_;
  }

  void TearDown() override {
    current_context = nullptr;
    RendererTest::TearDown();
  }

  // Executes one command; its result slot lands in `result` when given.
  bool run(uint32_t opcode, const std::vector<uint32_t>& args, uint32_t* result = nullptr,
           uint32_t words = 0) {
    uint32_t slot = 0xFFFFFFFF;
    bool ok = execute_w3d_command(w3dt::place_command(opcode, args, words), &slot);
    if (result) *result = slot;
    return ok;
  }

  // A texture made by 0x8010; its name.
  uint32_t create_texture(uint32_t format, uint32_t width, uint32_t height, uint32_t texels,
                          uint32_t palette = 0) {
    uint32_t name = 0;
    EXPECT_TRUE(run(kW3dCreateTexture, {format, width, height, texels, palette}, &name));
    return name;
  }

 private:
  Context framebuffer_context_;
};

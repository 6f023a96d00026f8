// No exception leaves an entry point: one that escapes the work behind an
// export becomes its failure result and one warning line, and the process
// and its contexts go on. Images sized for a desktop driver's larger texture
// limit are refused as what a vector can hold, not thrown at.
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/gl.h"
#include "common/protocol.h"
#include "host_fixture.h"
#include "import_patch.h"
#include "offscreen_support.h"
#include "w3d_command_support.h"

namespace {

namespace ot = offscreen_test;

constexpr int32_t kW = 32, kH = 24;

// A stand-in for an import that throws instead of doing its work.
template <typename F>
struct Throws;
template <typename R, typename... A>
struct Throws<R(APIENTRY*)(A...)> {
  static R APIENTRY raise(A...) { throw std::bad_alloc(); }
};
template <typename F>
void* throwing(F) {
  return reinterpret_cast<void*>(&Throws<F>::raise);
}

// A driver whose largest texture is 32768 on a side, as desktop drivers
// have it; every other query is the real one's.
decltype(&glGetIntegerv) real_get_integerv = nullptr;
void APIENTRY get_integerv_32768(GLenum pname, GLint* values) {
  if (pname == GL_MAX_TEXTURE_SIZE) {
    *values = 32768;
    return;
  }
  real_get_integerv(pname, values);
}

// Throws for the one query a completing read-back makes first.
void APIENTRY get_integerv_throwing_for_pack_binding(GLenum pname, GLint* values) {
  if (pname == GL_PIXEL_PACK_BUFFER_BINDING) throw std::bad_alloc();
  real_get_integerv(pname, values);
}

extern "C" void* throwing_resolve(uint32_t) { throw std::bad_alloc(); }

class HostExceptions : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    real_get_integerv =
        reinterpret_cast<decltype(real_get_integerv)>(*th::import_slot("opengl32.dll", "glGetIntegerv"));
  }

  // The context draws a W3D triangle and delivers it by read-back.
  void expect_draws_and_reads_back(uint32_t id) {
    th::CommandWriter w;
    w3dt::covering_triangle(w, kW, kH, 0.0f, 1.0f, 0.0f);
    ASSERT_EQ(execute(id, w.place(), w.length()), 0u);
    const ot::Bitmap bitmap = ot::make_bitmap(9, kW, kH);
    swap(id, ot::place_target(bitmap, 0, 0, kW, kH));
    finish(id);
    ot::Picture green{kW, kH, std::vector<uint8_t>(size_t(kW) * kH * 4)};
    for (size_t i = 0; i < green.bgra.size(); i += 4) green.bgra[i + 1] = 0xFF;
    EXPECT_TRUE(ot::holds(bitmap, green, 0, 0, kW, kH));
  }

  // The warning lines of the linked copy's log (GL errors are not among them).
  static std::vector<std::string> warnings() {
    std::vector<std::string> out;
    for (const std::string& line : th::log_lines())
      if (line.rfind("Warning: ", 0) == 0) out.push_back(line);
    return out;
  }
};

}  // namespace

// On x86 a vector holds at most 2 GiB - 1 bytes, and asking for more throws
// std::length_error, which used to end the process: a sub-image swapped row by
// row into a 2,147,614,720-byte image, and a 23,171 x 23,171 palette image of
// 2,147,488,164 bytes. Both fit under a 32768 limit; neither may stop the
// context from drawing the next buffer.
TEST_F(HostExceptions, ImagesUnderALargerTextureLimitLeaveTheContextDrawing) {
  th::ImportPatch limit("opengl32.dll", "glGetIntegerv", reinterpret_cast<void*>(&get_integerv_32768));
  th::Guest& g = th::guest();
  // Rows 4 bytes apart: the last of 16,385 rows ends 196,608 bytes on.
  const uint32_t texels = g.alloc(196608);
  const uint32_t palette = g.alloc(1024);
  struct Case {
    const char* what;
    uint32_t opcode;
    std::vector<uint32_t> args;
  };
  const Case cases[] = {
      {"swapped sub-image with overlapping rows", kW3dUpdateTexture,
       {0, 6, 0, 0, 32768, 16385, texels, 4, 0}},
      // Indices at address 0 read as 0: the expansion is all that costs.
      {"palette image", kW3dCreateTexture, {1, 23171, 23171, 0, palette}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t id = create(kCreateCore | kCreateOffscreen, kW, kH);
    ASSERT_NE(id, 0u);
    th::CommandWriter w;
    w.header(c.opcode, uint32_t(c.args.size() + 1)).words(c.args);
    const uint32_t result = execute(id, w.place(), w.length());
    EXPECT_EQ(result != 0, c.opcode == kW3dCreateTexture);
    expect_draws_and_reads_back(id);
    EXPECT_EQ(warnings(), std::vector<std::string>{});
    free(id);
  }
}

// Whatever an entry point's work throws ends the call with 0 and one line
// naming the entry point; the process and its contexts carry on.
TEST_F(HostExceptions, AnEscapingExceptionBecomesTheEntryPointsFailure) {
  const uint32_t onscreen = create(0, kW, kH);
  const uint32_t offscreen = create(kCreateCore | kCreateOffscreen, kW, kH);
  ASSERT_TRUE(onscreen && offscreen);
  th::CommandWriter clear;
  clear.cmd(kW3dClearColor, {0xFF0000FF, 0, 0, 0});
  const uint32_t clear_buffer = clear.place();
  // A read-back left pending for vl_finish_frame.
  const ot::Bitmap bitmap = ot::make_bitmap(9, kW, kH);
  swap(offscreen, ot::place_target(bitmap, 0, 0, kW, kH));

  struct Case {
    const char* entry;
    const char* dll;
    const char* import;
    void* stand_in;
    std::function<uint32_t()> call;
  };
  const Case cases[] = {
      {"vl_create_context", "gdi32.dll", "ChoosePixelFormat", throwing(&ChoosePixelFormat),
       [&] { return create(0, kW, kH); }},
      {"vl_finish_frame", "opengl32.dll", "glGetIntegerv",
       reinterpret_cast<void*>(&get_integerv_throwing_for_pack_binding), [&] { return finish(offscreen); }},
      {"vl_execute", "opengl32.dll", "glClear", throwing(&glClear),
       [&] { return execute(offscreen, clear_buffer, clear.length()); }},
      {"vl_swap_buffers", "gdi32.dll", "SwapBuffers", throwing(&SwapBuffers),
       [&] { return swap(onscreen); }},
      {"vl_move_window", "user32.dll", "MoveWindow", throwing(&MoveWindow),
       [&] { return move(onscreen, 0, 0, kW, kH); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const size_t before = th::log_lines().size();
    uint32_t result;
    {
      th::ImportPatch patch(c.dll, c.import, c.stand_in);
      result = c.call();
    }
    EXPECT_EQ(result, 0u);
    const std::vector<std::string> lines = th::log_lines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), std::string("Warning: Internal error in ") + c.entry + ": std::bad_alloc");
  }

  // The emulator's own resolver is called behind every entry point that reads
  // emulated memory; vl_log is the one with nothing else to go wrong.
  HostArgs text = {};
  text.word[7] = th::guest().place_text("never read");
  uni_resolve = &throwing_resolve;
  EXPECT_EQ(vl_log(&text), 0u);
  uni_resolve = &th::guest_resolve;
  EXPECT_EQ(th::log_lines().back(), "Warning: Internal error in vl_log: std::bad_alloc");

  // The failed creation took its window with it; the others work on.
  EXPECT_EQ(context_registry.size(), 2u);
  EXPECT_EQ(live_window_count, 2u);
  expect_draws_and_reads_back(offscreen);
}

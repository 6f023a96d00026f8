// White-box fixture of the renderer tests: one OpenGL 3.3 core context for
// the whole process (the first shader draw of a context is slow under
// emulation), drawing into a 640 x 480 framebuffer object with depth and
// stencil, and one Renderer put back to its creation state for every test.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/gl.h"
#include "w3d/renderer.h"
#include "w3d/renderer_state.h"

namespace rt {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Makes the shared core context current (creating it at the first call) and
// loads gl33_entry_points; false when the machine cannot give one.
bool make_core_context_current();

// An RGBA pixel as bytes.
struct Rgba {
  int r, g, b, a;
};
// The pixel at (x, y) in renderer coordinates: origin top left, y down.
Rgba pixel_at(int x, int y);
bool close_to(const Rgba& got, const Rgba& want, int tolerance);
std::ostream& operator<<(std::ostream& os, const Rgba& p);

// Window depth and stencil at (x, y), renderer coordinates.
float depth_at(int x, int y);
uint32_t stencil_at(int x, int y);

// A rectangle in window pixels as two triangles, one colour and a texture
// coordinate per corner (s0, t0) top left to (s1, t1) bottom right.
void draw_rect(float x0, float y0, float x1, float y1, float z = 0.0f, float s0 = 0.0f,
               float t0 = 0.0f, float s1 = 1.0f, float t1 = 1.0f);

// The middle of case i's square as RendererTest::draw_case_squares lays them out.
Rgba case_square_pixel(size_t i);

// The linked copy's log lives wherever the process wrote its first line, so
// tests find it by a marker: log_marker() writes a unique line and returns
// it; log_lines_after() gives the lines that followed it.
std::string log_marker();
std::vector<std::string> log_lines_after(const std::string& marker);

// Counts calls through gl33_entry_points while alive, forwarding each one.
struct CallCounter {
  CallCounter();
  ~CallCounter();
  int uniform_calls() const;
  int generate_mipmap = 0;
  int uniform1i = 0, uniform1f = 0, uniform3f = 0, uniform4f = 0;
  int buffer_data = 0;
  int64_t last_buffer_bytes = 0;
};

}  // namespace rt

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Puts the renderer and the GL state back as a new context has them.
  void fresh();
  Renderer& r() { return *current_renderer; }

  // One 10 x 10 square per case along the top, 20 pixels apart, each drawn
  // after `prepare` has set up its case; then the batch is drawn.
  template <typename Case, size_t N, typename Prepare>
  static void draw_case_squares(const Case (&cases)[N], Prepare prepare) {
    for (size_t i = 0; i < N; ++i) {
      prepare(cases[i]);
      const float x = float(20 * i);
      rt::draw_rect(x, 0, x + 10, 10);
    }
    flush_batch();
  }
};

// OpenGL 3.3 core contexts: creation with a renderer, the version line, the
// capture's saved pack state, and teardown.
#include <GL/gl.h>
#include <fstream>
#include <iterator>
#include "common/protocol.h"
#include "env.h"
#include "fixture.h"
#include "host/gl33.h"
#include "host_fixture.h"
#include "w3d/renderer.h"

using HostCoreTest = LibraryTest;

TEST_F(HostCoreTest, FirstCoreContextLogsTheOpenGlVersionOnce) {
  uint32_t first = lib.create(0, 0, 16, 16, kCreateCore);
  ASSERT_EQ(first, 1u) << (th::log_lines().empty() ? "" : th::log_lines()[0]);
  // The new core context is current on this thread.
  std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  EXPECT_EQ(th::log_lines(), std::vector<std::string>{"OpenGL " + version + ", " + renderer});
  GLint major = 0, profile = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  EXPECT_GE(major, 3);
  EXPECT_EQ(profile, GL_CONTEXT_CORE_PROFILE_BIT);

  EXPECT_EQ(lib.create(0, 0, 16, 16, kCreateCore | kCreateDepth24), 2u);
  EXPECT_EQ(th::log_lines().size(), 1u);
}

TEST_F(HostCoreTest, CaptureOnACoreContextRestoresThePackState) {
  th::ScopedEnv env;
  std::string dir = th::current_dir();
  env.set("VELLORAN_CAPTURE_DIR", dir.c_str());
  uint32_t id = lib.create(0, 0, 2, 2, kCreateCore);
  ASSERT_TRUE(id);
  glClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 8);
  glPixelStorei(GL_PACK_SKIP_ROWS, 3);
  glReadBuffer(GL_FRONT);
  lib.swap(id);
  GLint value = 0;
  glGetIntegerv(GL_PACK_ALIGNMENT, &value);
  EXPECT_EQ(value, 8);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &value);
  EXPECT_EQ(value, 3);
  glGetIntegerv(GL_READ_BUFFER, &value);
  EXPECT_EQ(value, GL_FRONT);
  std::ifstream in(dir + "\\context01_000.bmp", std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(bytes.size(), 54u + 16u);
  const std::vector<uint8_t> row = {0x80, 0x40, 0x20, 0x80, 0x40, 0x20, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 54, bytes.begin() + 62), row);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 62, bytes.end()), row);
  // No GL error of the capture's own reaches the log.
  EXPECT_FALSE(th::log_exists() && th::log_lines().size() > 1);
}

using HostCoreWhiteBoxTest = HostTest;

TEST_F(HostCoreWhiteBoxTest, CoreContextCarriesItsRendererAndTheEntryPoints) {
  uint32_t legacy = create(0);
  uint32_t core = create(kCreateCore);
  ASSERT_TRUE(legacy && core);
  EXPECT_EQ(find_context(legacy)->renderer, nullptr);
  EXPECT_NE(find_context(core)->renderer, nullptr);
  EXPECT_TRUE(find_context(core)->target.core_profile);
  EXPECT_FALSE(find_context(legacy)->target.core_profile);
  const void* const* entry = reinterpret_cast<const void* const*>(&gl33_entry_points);
  for (size_t i = 0; i < sizeof gl33_entry_points / sizeof(void*); ++i) EXPECT_NE(entry[i], nullptr) << i;
  EXPECT_TRUE(has_current_renderer());

  // Switching contexts switches renderers.
  uint32_t buffer = th::guest().alloc(16);
  execute(legacy, buffer, 0);
  EXPECT_FALSE(has_current_renderer());
  execute(core, buffer, 0);
  EXPECT_TRUE(has_current_renderer());
  free(core);
  EXPECT_FALSE(has_current_renderer());
  EXPECT_EQ(current_context, nullptr);
}

TEST_F(HostCoreWhiteBoxTest, LostCoreContextReleasesItsRendererWithoutGl) {
  uint32_t core = create(kCreateCore);
  ASSERT_TRUE(core);
  DestroyWindow(find_context(core)->window);
  ASSERT_TRUE(has_current_renderer());
  free(core);
  EXPECT_FALSE(has_current_renderer());
  EXPECT_EQ(current_context, nullptr);
  EXPECT_EQ(live_window_count, 0u);
}

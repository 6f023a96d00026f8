// OpenGL 3.3 core contexts: creation with a renderer, the version line, the
// capture's saved pack state, teardown, and what a failed make-current leaves.
#include <GL/gl.h>
#include <cstring>
#include "capture_support.h"
#include "common/protocol.h"
#include "env.h"
#include "fixture.h"
#include "host/gl33.h"
#include "host_fixture.h"
#include "import_patch.h"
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
  expect_pack_state_kept({{GL_PACK_ALIGNMENT, 8}, {GL_PACK_SKIP_ROWS, 3}}, [&] { lib.swap(id); });
  expect_uniform_capture(file_bytes(dir + "\\context01_000.bmp"),
                         {0x80, 0x40, 0x20, 0x80, 0x40, 0x20, 0, 0}, 2);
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

namespace {

// A wglMakeCurrent that fails when told to and then, as on Windows, leaves
// no context current on the thread; and a wglGetProcAddress that can hide
// wglCreateContextAttribsARB.
int make_current_failures = 0;
int make_current_calls = 0;
bool hide_create_attribs = false;
BOOL(WINAPI* real_make_current)(HDC, HGLRC) = nullptr;
PROC(WINAPI* real_get_proc_address)(LPCSTR) = nullptr;

BOOL WINAPI flaky_make_current(HDC dc, HGLRC rc) {
  ++make_current_calls;
  if (make_current_failures > 0) {
    --make_current_failures;
    real_make_current(nullptr, nullptr);
    return FALSE;
  }
  return real_make_current(dc, rc);
}

PROC WINAPI selective_get_proc_address(LPCSTR name) {
  if (hide_create_attribs && std::strcmp(name, "wglCreateContextAttribsARB") == 0) return nullptr;
  return real_get_proc_address(name);
}

class HostMakeCurrentTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    make_current_failures = 0;
    make_current_calls = 0;
    hide_create_attribs = false;
    real_make_current = reinterpret_cast<decltype(real_make_current)>(make_current_.original());
    real_get_proc_address = reinterpret_cast<decltype(real_get_proc_address)>(get_proc_.original());
  }
  void TearDown() override {
    make_current_failures = 0;
    hide_create_attribs = false;
    HostTest::TearDown();
  }
  // The context is the one current on the thread, and the library knows it.
  void expect_current(uint32_t id) {
    const Context* context = find_context(id);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(current_context, context);
    EXPECT_EQ(wglGetCurrentContext(), context->gl_context);
    EXPECT_EQ(has_current_renderer(), context->renderer != nullptr);
  }
  void expect_none_current() {
    EXPECT_EQ(current_context, nullptr);
    EXPECT_FALSE(has_current_renderer());
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
  }

  th::ImportPatch make_current_{"opengl32.dll", "wglMakeCurrent",
                                reinterpret_cast<void*>(&flaky_make_current)};
  th::ImportPatch get_proc_{"opengl32.dll", "wglGetProcAddress",
                            reinterpret_cast<void*>(&selective_get_proc_address)};
};

}  // namespace

// After an activation that failed, the context that was current before is not
// trusted to be: its next use makes it current again before any GL call.
TEST_F(HostMakeCurrentTest, FailedActivationLeavesNoContextCurrent) {
  const uint32_t core = create(1);
  const uint32_t legacy = create(0);
  ASSERT_TRUE(core && legacy);
  const uint32_t buffer = th::guest().alloc(16);
  execute(core, buffer, 0);
  expect_current(core);

  make_current_failures = 1;
  EXPECT_EQ(execute(legacy, buffer, 0), 0u);
  expect_none_current();

  const int calls = make_current_calls;
  execute(core, buffer, 0);
  EXPECT_EQ(make_current_calls, calls + 1);
  expect_current(core);
  execute(legacy, buffer, 0);
  expect_current(legacy);
}

// A core creation that fails after its temporary context was, or could not
// be, made current leaves nothing current; the context current before is
// made current again at its next use.
TEST_F(HostMakeCurrentTest, FailedCoreCreationLeavesNoContextCurrent) {
  struct Case {
    const char* what;
    int failures;
    bool hide;
  };
  for (const Case& c : {Case{"temporary context not made current", 1, false},
                        Case{"no wglCreateContextAttribsARB", 0, true}}) {
    SCOPED_TRACE(c.what);
    const uint32_t core = create(1);
    ASSERT_TRUE(core);
    expect_current(core);
    make_current_failures = c.failures;
    hide_create_attribs = c.hide;
    EXPECT_EQ(create(1), 0u);
    hide_create_attribs = false;
    expect_none_current();

    const int calls = make_current_calls;
    execute(core, th::guest().alloc(16), 0);
    EXPECT_EQ(make_current_calls, calls + 1);
    expect_current(core);
    free(core);
  }
}

// Creating and freeing contexts through the DLL: ids, the emulator window
// search, the overlay window and its class, the pixel transform.
#include <GL/gl.h>
#include <cstring>
#include "common/protocol.h"
#include "env.h"
#include "fixture.h"

namespace {

// Holds the overlay windows that collect_overlay finds during one EnumChildWindows pass, in the
// order the enumeration reports them.
struct OverlaySearch {
  std::vector<HWND> found;
};

// Enumeration callback: it reads each window's class name and appends the window to the
// OverlaySearch passed through param only when the name equals the overlay class exactly.
// Returning TRUE keeps the enumeration going, so every descendant is visited.
BOOL CALLBACK collect_overlay(HWND window, LPARAM param) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, "VelloranNG") == 0)
    reinterpret_cast<OverlaySearch*>(param)->found.push_back(window);
  return TRUE;
}

// The overlay windows below an emulator window, in creation order.
std::vector<HWND> overlays(HWND emulator) {
  OverlaySearch search;
  // EnumChildWindows walks all descendants of the emulator window, so an overlay is found even if
  // it is not a direct child.
  EnumChildWindows(emulator, collect_overlay, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Position within the parent's client area, and size.
RECT placement(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  // MapWindowPoints with a null source converts from screen coordinates into the parent's client
  // coordinates. Treating the RECT as two POINTs converts both corners, so right - left and bottom
  // - top still give the size.
  MapWindowPoints(nullptr, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// True while the overlay class is registered for the executable's module; the tests use it to
// follow the class's lifetime across creations and frees.
bool class_registered() {
  WNDCLASSA wc;
  return GetClassInfoA(GetModuleHandleA(nullptr), "VelloranNG", &wc) != 0;
}

// Registers a class of the given name and creates a 200 x 100 window of it: a visible child when
// parent is given, otherwise a top-level overlapped window. For a name already registered,
// RegisterClassA returns 0 and the window uses the existing class.
HWND create_window_of_class(const char* name, HWND parent) {
  static int registered = 0;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = name;
  if (RegisterClassA(&wc)) ++registered;
  return CreateWindowExA(0, name, "", parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, 0, 0,
                         200, 100, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

using HostContextsTest = LibraryTest;

TEST_F(HostContextsTest, IdsCountFromOneAndAFailedCreationUsesNone) {
  th::ScopedEnv env;
  // With a capture directory set, each swap writes a BMP named after the context's id, which is
  // how the test sees which number the second context got.
  env.set("VELLORAN_CAPTURE_DIR", th::current_dir().c_str());
  EXPECT_EQ(lib.create(0, 0, 16, 16, 0), 1u);
  // No emulator window: fails before anything is built.
  th::destroy_emulator_window(window_);
  // Without the emulator window, create returns 0 and the log holds exactly one warning line.
  EXPECT_EQ(lib.create(0, 0, 16, 16, 0), 0u);
  EXPECT_EQ(th::log_lines(), std::vector<std::string>{"Warning: Could not find the emulator window"});
  window_ = th::create_emulator_window(64, 64);
  // The first context's window went with the old emulator window; the second
  // is numbered as if the failure had not happened.
  uint32_t second = lib.create(0, 0, 16, 16, 0);
  EXPECT_EQ(second, 2u);
  // Nor did the failure count as a creation with a capture directory.
  lib.swap(second);
  // The capture name carries the id as two digits, so context02_000.bmp shows frame 0 was captured
  // under id 2.
  EXPECT_NE(GetFileAttributesA("context02_000.bmp"), INVALID_FILE_ATTRIBUTES);
  // Context 1 is freed even though its overlay went with the destroyed emulator window.
  lib.free(1);
}

TEST_F(HostContextsTest, UnregisteredIdsAreSilent) {
  uint32_t id = lib.create(0, 0, 16, 16, 0);
  ASSERT_EQ(id, 1u);
  lib.free(id);
  uint32_t text_buffer = th::guest().alloc(16);
  // Once freed, id 1 is as unknown as 0, 2 and the extreme values: every entry point returns 0 for
  // each of them, and none writes a log line.
  for (uint32_t bad : {0u, 1u, 2u, 0x80000000u, UINT32_MAX}) {
    EXPECT_EQ(lib.execute(bad, text_buffer, 0), 0u);
    EXPECT_EQ(lib.swap(bad), 0u);
    EXPECT_EQ(lib.finish(bad), 0u);
    EXPECT_EQ(lib.move(bad, 0, 0, 8, 8), 0u);
    EXPECT_EQ(lib.free(bad), 0u);
  }
  EXPECT_FALSE(th::log_exists());
}

TEST_F(HostContextsTest, EmulatorWindowIsFoundAmongDescendants) {
  th::destroy_emulator_window(window_);
  window_ = nullptr;
  // The emulator window sits two levels below a top-level window, so only a search through
  // descendants can find it.
  HWND top = create_window_of_class("VlTestOuter", nullptr);
  HWND middle = create_window_of_class("VlTestMiddle", top);
  HWND emulator = CreateWindowExA(0, "AmigaPowah", "", WS_CHILD | WS_VISIBLE, 10, 10, 120, 60,
                                  middle, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(emulator);
  // A width of 0 asks for an overlay covering the emulator's client area, as the placement test
  // shows.
  uint32_t id = lib.create(0, 0, 0, 0, 0);
  EXPECT_EQ(id, 1u);
  ASSERT_EQ(overlays(emulator).size(), 1u);
  // The overlay's parent is the emulator window itself, not one of the windows above it.
  EXPECT_EQ(GetParent(overlays(emulator)[0]), emulator);
  lib.free(id);
  // Destroying the top-level window also destroys its descendants, the emulator window and its
  // overlay included.
  DestroyWindow(top);
}

TEST_F(HostContextsTest, AWindowOfAnotherClassIsNotTheEmulator) {
  th::destroy_emulator_window(window_);
  window_ = nullptr;
  // Class names compare exactly: nothing may follow or be missing. (Windows
  // matches class names without regard to case, so case cannot be shown.)
  HWND a = create_window_of_class("Amiga Powah", nullptr);
  HWND b = create_window_of_class("AmigaPowahX", nullptr);
  // This child of a mismatching window has a truncated name, so the descendant search must reject
  // it as well.
  HWND c = create_window_of_class("AmigaPowa", a);
  EXPECT_EQ(lib.create(0, 0, 16, 16, 0), 0u);
  EXPECT_EQ(th::log_lines(), std::vector<std::string>{"Warning: Could not find the emulator window"});
  // The search for the emulator fails before the overlay class is ever registered.
  EXPECT_FALSE(class_registered());
  DestroyWindow(c);
  DestroyWindow(b);
  DestroyWindow(a);
}

TEST_F(HostContextsTest, OverlayPlacementAndWidthZeroCoversTheClientArea) {
  uint32_t placed = lib.create(10, 20, 100, 50, 0);
  // A width of 0 overrides the other values: despite x 5, y 7 and height 3, this overlay covers
  // the whole client area from 0, 0.
  uint32_t covering = lib.create(5, 7, 0, 3, 0);
  ASSERT_TRUE(placed && covering);
  // overlays returns windows in creation order, so windows[0] is the placed overlay and windows[1]
  // the covering one.
  std::vector<HWND> windows = overlays(window_);
  ASSERT_EQ(windows.size(), 2u);
  RECT r = placement(windows[0]);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 50);
  RECT full = placement(windows[1]);
  EXPECT_EQ(full.left, 0);
  EXPECT_EQ(full.top, 0);
  EXPECT_EQ(full.right, window_width);
  EXPECT_EQ(full.bottom, window_height);
  EXPECT_TRUE(IsWindowVisible(windows[0]));
  // The mask keeps only the two bits checked, so other style bits do not matter.
  EXPECT_EQ(GetWindowLongA(windows[0], GWL_STYLE) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);

  // Moving passes the values unchanged, a width of 0 included.
  lib.move(placed, 3, 4, 0, 30);
  r = placement(windows[0]);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 30);
  EXPECT_FALSE(th::log_exists());
}

TEST_F(HostContextsTest, WindowClassLivesWithTheOverlayWindows) {
  // The class is registered by the first creation and stays while any context remains. Freeing the
  // last context unregisters it.
  EXPECT_FALSE(class_registered());
  uint32_t a = lib.create(0, 0, 16, 16, 0);
  uint32_t b = lib.create(0, 0, 16, 16, 0);
  EXPECT_TRUE(class_registered());
  WNDCLASSA wc;
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "VelloranNG", &wc));
  // The class asks for its own device context and a repaint on resizing in either direction, and
  // has no background brush.
  EXPECT_EQ(wc.style, UINT(CS_VREDRAW | CS_HREDRAW | CS_OWNDC));
  EXPECT_EQ(wc.hbrBackground, nullptr);
  lib.free(a);
  EXPECT_TRUE(class_registered());
  lib.free(b);
  EXPECT_FALSE(class_registered());
  uint32_t c = lib.create(0, 0, 16, 16, 0);
  // Ids keep counting across re-registration: the third creation gets 3 although no context was
  // alive.
  EXPECT_EQ(c, 3u);
  EXPECT_TRUE(class_registered());
  EXPECT_EQ(overlays(window_).size(), 1u);
}

TEST_F(HostContextsTest, OverlayWindowProcedureAnswers) {
  uint32_t id = lib.create(0, 0, 16, 16, 0);
  ASSERT_TRUE(id);
  HWND overlay = overlays(window_)[0];
  // The window procedure answers these messages directly. A WM_DESTROY sent by hand does not
  // destroy the window, as IsWindow then shows.
  EXPECT_EQ(SendMessageA(overlay, WM_NCCREATE, 0, 0), 1);
  EXPECT_EQ(SendMessageA(overlay, WM_CREATE, 0, 0), 0);
  EXPECT_EQ(SendMessageA(overlay, WM_DESTROY, 0, 0), 0);
  EXPECT_EQ(SendMessageA(overlay, WM_NULL, 0, 0), 0);
  EXPECT_TRUE(IsWindow(overlay));
}

TEST_F(HostContextsTest, PixelTransformPutsPixelZeroInTheTopLeftCorner) {
  const int w = 40, h = 30;
  ASSERT_TRUE(lib.create(0, 0, w, h, 0));
  GLint mode = 0;
  // After creation, the legacy context has the modelview matrix selected and an 8-bit stencil
  // buffer.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLint stencil = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  EXPECT_EQ(stencil, 8);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glBegin(GL_POINTS);
  glColor3f(1, 0, 0);
  // Coordinates are pixel centres: under the library's transform, (0.5, 0.5) is the centre of the
  // top-left window pixel.
  glVertex2f(0.5f, 0.5f);          // window pixel (0, 0)
  glColor3f(0, 1, 0);
  glVertex2f(w - 0.5f, h - 0.5f);  // the bottom-right pixel
  glEnd();
  // The reads count rows from the bottom, so window pixel (0, 0) is read at (0, h - 1) and the
  // bottom-right pixel at (w - 1, 0). Values are packed RGBA, red being 0xFF0000FF.
  EXPECT_EQ(th::read_pixel_rgba(0, h - 1), 0xFF0000FFu);
  EXPECT_EQ(th::read_pixel_rgba(w - 1, 0), 0x00FF00FFu);
  EXPECT_EQ(th::read_pixel_rgba(0, 0), 0x000000FFu);
}

TEST_F(HostContextsTest, DeepDepthKeepsIdentityMatrices) {
  // With kCreateDepth24, the modelview matrix stays the identity and the depth buffer has 24 bits.
  ASSERT_TRUE(lib.create(0, 0, 40, 30, kCreateDepth24));
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // i % 5 == 0 selects elements 0, 5, 10 and 15, the diagonal of the 4 x 4 matrix.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(depth, 24);
}

TEST_F(HostContextsTest, AContextThatCannotBeMadeCurrentWarnsAndIsStillFreed) {
  uint32_t lost = lib.create(0, 0, 16, 16, 0);
  uint32_t other = lib.create(0, 0, 16, 16, 0);
  ASSERT_TRUE(lost && other);
  // Its window disappears behind the library's back.
  DestroyWindow(overlays(window_)[0]);
  uint32_t buffer = th::guest().alloc(16);
  EXPECT_EQ(lib.execute(lost, buffer, 0), 0u);
  EXPECT_EQ(lib.swap(lost), 0u);
  // Both execute and swap on the lost context fail to activate it, and each writes one warning,
  // giving two identical lines.
  EXPECT_EQ(th::log_lines(), std::vector<std::string>(2, "Warning: Could not activate a rendering context"));
  lib.free(lost);
  // The other context is unharmed.
  EXPECT_EQ(lib.swap(other), 0u);
  // Swapping the other context adds no line.
  EXPECT_EQ(th::log_lines().size(), 2u);
  lib.free(other);
  // Freeing both contexts unregisters the class, even though one of the overlays was destroyed
  // outside the library.
  EXPECT_FALSE(class_registered());
}

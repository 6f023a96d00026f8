// A plain legacy GL context of the test's own, for white-box tests that call
// the library's GL code directly rather than through a context it created.
#pragma once
#include <windows.h>

namespace th {

struct LegacyGl {
  HWND window = nullptr;  // an emulator window ("AmigaPowah") of the given client size
  HDC dc = nullptr;
  HGLRC context = nullptr;
  int width = 0;
  int height = 0;
};

// Creates the window, a double-buffered RGBA pixel format with depth and
// stencil, and a wglCreateContext context, and makes it current. False (with
// everything released) when any step fails.
bool create_legacy_gl(LegacyGl& gl, int width, int height);

// Sets a double-buffered RGBA pixel format of 32 colour bits, 24 depth bits
// and 8 stencil bits, and `alpha_bits` of alpha, on a window's DC.
bool set_gl_pixel_format(HDC dc, BYTE alpha_bits);
bool make_legacy_gl_current(const LegacyGl& gl);
void destroy_legacy_gl(LegacyGl& gl);

}  // namespace th

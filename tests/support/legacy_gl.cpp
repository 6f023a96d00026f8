/*
 * Builds and tears down a window with a GL context of its own. create_legacy_gl runs each step
 * only when the one before succeeded, and on any failure hands the partial result to
 * destroy_legacy_gl, which releases whichever handles are set and resets the struct, so a second
 * destroy does nothing.
 */
#include "legacy_gl.h"
#include "test_host.h"

namespace th {

bool create_legacy_gl(LegacyGl& gl, int width, int height) {
  gl = LegacyGl{};
  gl.window = create_emulator_window(width, height);
  if (gl.window) gl.dc = GetDC(gl.window);
  if (gl.dc && set_gl_pixel_format(gl.dc, 8)) gl.context = wglCreateContext(gl.dc);
  if (!gl.context || !wglMakeCurrent(gl.dc, gl.context)) {
    destroy_legacy_gl(gl);
    return false;
  }
  // Width and height come from the window's actual client rectangle, not from the request.
  RECT r;
  GetClientRect(gl.window, &r);
  gl.width = r.right - r.left;
  gl.height = r.bottom - r.top;
  return true;
}

bool set_gl_pixel_format(HDC dc, BYTE alpha_bits) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cAlphaBits = alpha_bits;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  int format = ChoosePixelFormat(dc, &pfd);
  return format != 0 && SetPixelFormat(dc, format, &pfd);
}

bool make_legacy_gl_current(const LegacyGl& gl) {
  return gl.context && wglMakeCurrent(gl.dc, gl.context);
}

void destroy_legacy_gl(LegacyGl& gl) {
  if (gl.context) {
    // Only a context that is current here is unbound; another thread's current context is left
    // alone.
    if (wglGetCurrentContext() == gl.context) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(gl.context);
  }
  if (gl.dc) ReleaseDC(gl.window, gl.dc);
  if (gl.window) destroy_emulator_window(gl.window);
  gl = LegacyGl{};
}

}  // namespace th

// Creation and destruction of rendering contexts: the emulator window search,
// the overlay window, pixel format and GL context, and the teardown.
#include <cstring>
#include <memory>
#include <string>
#include "common/protocol.h"
#include "host/context.h"
#include "host/entry_guard.h"
#include "host/exports.h"
#include "host/gl33.h"
#include "host/log.h"
#include "host/settings.h"
#include "w3d/renderer.h"

HMODULE host_module = nullptr;
uint32_t live_window_count = 0;
bool gl_version_logged = false;

namespace {

struct WindowSearch {
  DWORD process_id;
  HWND found;
};

BOOL CALLBACK find_emulator_window_proc(HWND window, LPARAM param) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id) {
    char class_name[64];
    int length = GetClassNameA(window, class_name, sizeof class_name);
    if (length > 0 && std::strcmp(class_name, "AmigaPowah") == 0) {
      search->found = window;
      return FALSE;
    }
  }
  // Descendants are searched before the next sibling is looked at.
  EnumChildWindows(window, find_emulator_window_proc, param);
  return search->found == nullptr;
}

HWND find_emulator_window() {
  WindowSearch search = {GetCurrentProcessId(), nullptr};
  EnumWindows(find_emulator_window_proc, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

LRESULT CALLBACK overlay_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE:
    case WM_NCDESTROY:
      return 1;
    case WM_CREATE:
    case WM_DESTROY:
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

bool register_overlay_class() {
  WNDCLASSA wc = {};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
  wc.lpfnWndProc = overlay_window_proc;
  wc.hInstance = host_module;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kOverlayClassName;
  return RegisterClassA(&wc) != 0;
}

PIXELFORMATDESCRIPTOR pixel_format_for(uint32_t flags) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = (flags & kCreateDepth24) ? 24 : 16;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// Window pixels (origin top left, y down, one unit per pixel) to device
// coordinates, for the pass-through of legacy contexts.
void set_pixel_transform(int32_t width, int32_t height) {
  float w = float(width);
  float h = float(height);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(2.0f / w, -2.0f / h, 1.0f);
  glTranslatef(-(w * 0.5f), -(h * 0.5f), 0.0f);
}

// Logs a step's warning; the step then answers false.
bool warn(const char* line) {
  write_log_line(line);
  return false;
}

// Where the new window goes, in the emulator window's client coordinates: a
// width of 0 asks for the whole client area.
struct Placement {
  int32_t x, y, width, height;
};

Placement place_in_client_area(const HostArgs* args, HWND emulator) {
  Placement at = {int32_t(args->word[0]), int32_t(args->word[1]), int32_t(args->word[2]),
                  int32_t(args->word[3])};
  RECT client = {};
  GetClientRect(emulator, &client);
  if (at.width != 0) {
    at.x += client.left;
    at.y += client.top;
  } else {
    at = {client.left, client.top, client.right - client.left, client.bottom - client.top};
  }
  return at;
}

// The overlay window, a child of the emulator window; the class comes and
// goes with the first and last of them. Null after logging why.
HWND open_overlay_window(HWND emulator, const Placement& at, bool offscreen) {
  if (live_window_count == 0 && !register_overlay_class()) {
    warn("Warning: Could not register Window Class");
    return nullptr;
  }
  DWORD style = offscreen ? WS_CHILD : WS_CHILD | WS_VISIBLE;
  HWND window = CreateWindowExA(0, kOverlayClassName, "", style, at.x, at.y, at.width, at.height,
                                emulator, nullptr, nullptr, nullptr);
  if (!window) {
    warn("Warning: Could not create Window");
    if (live_window_count == 0) UnregisterClassA(kOverlayClassName, host_module);
    return nullptr;
  }
  ++live_window_count;
  return window;
}

bool set_pixel_format(Context* context, uint32_t flags) {
  context->dc = GetDC(context->window);
  if (!context->dc) return warn("Warning: Could not get Device Context");
  PIXELFORMATDESCRIPTOR pfd = pixel_format_for(flags);
  int format = ChoosePixelFormat(context->dc, &pfd);
  if (format == 0) return warn("Warning: Could not choose pixel format");
  if (!SetPixelFormat(context->dc, format, &pfd)) return warn("Warning: Could not set pixel format");
  return true;
}

// The GL context, made current on this thread as the current context.
bool create_gl_context(Context* context, uint32_t flags) {
  const bool core = (flags & kCreateCore) != 0;
  if (core) {
    context->gl_context = create_core_context(context->dc);
    if (!context->gl_context)
      return warn("Warning: Could not create an OpenGL 3.3 core rendering context");
  } else {
    context->gl_context = wglCreateContext(context->dc);
    if (!context->gl_context) return warn("Warning: Could not create rendering context");
  }
  if (!wglMakeCurrent(context->dc, context->gl_context))
    return warn("Warning: Could not activate the rendering context");
  current_context = context;
  set_current_renderer(nullptr);
  context->target.core_profile = core;
  return true;
}

bool set_up_offscreen_target(Context* context, const Placement& at) {
  if (context->offscreen &&
      !create_or_resize_offscreen_target(context->target, at.width, at.height, uni_resolve))
    return warn("Warning: Could not create a framebuffer object");
  return true;
}

// Once a process, with the first core context.
void log_gl_version_once() {
  if (gl_version_logged) return;
  gl_version_logged = true;
  const GLubyte* renderer = glGetString(GL_RENDERER);
  const GLubyte* version = glGetString(GL_VERSION);
  std::string line = "OpenGL ";
  line += version ? reinterpret_cast<const char*>(version) : "";
  line += ", ";
  line += renderer ? reinterpret_cast<const char*>(renderer) : "";
  write_log_line(line.c_str());
}

// A core context draws through the W3D renderer; a legacy one without a
// 24-bit depth buffer takes pass-through coordinates in window pixels.
bool set_up_drawing(Context* context, uint32_t flags, const Placement& at) {
  if (flags & kCreateCore) {
    if (!load_gl33_entry_points()) return warn("Warning: OpenGL 3.3 functions missing");
    context->renderer = create_renderer(at.width, at.height);
    // The renderer has already said why it failed.
    if (!context->renderer) return false;
    log_gl_version_once();
  } else if (!(flags & kCreateDepth24)) {
    set_pixel_transform(at.width, at.height);
  }
  return true;
}

}  // namespace

HGLRC create_core_context(HDC dc) {
  HGLRC temporary = wglCreateContext(dc);
  if (!temporary) return nullptr;
  HGLRC core = nullptr;
  if (wglMakeCurrent(dc, temporary)) {
    // Only reachable with some context current; fetched anew every time.
    auto create_attribs =
        gl_entry_point_as<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
    if (create_attribs) {
      const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
                                WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
      core = create_attribs(dc, nullptr, attributes);
    }
    wglMakeCurrent(nullptr, nullptr);
  }
  // Whether the temporary context was made current or the attempt failed, no
  // context of ours is current any more.
  leave_no_context_current();
  wglDeleteContext(temporary);
  return core;
}

void destroy_context(Context* context) {
  if (context->gl_context) {
    if (wglMakeCurrent(context->dc, context->gl_context)) {
      if (context->renderer) destroy_renderer(context->renderer);
      destroy_offscreen_target(context->target);
    } else if (context->renderer) {
      // Its GL objects go with the GL context below; only the record is left
      // to free.
      discard_renderer(context->renderer);
    }
    // No current renderer may be left pointing at a freed record.
    set_current_renderer(nullptr);
    context->renderer = nullptr;
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context->gl_context);
    current_context = nullptr;
  }
  if (context->dc) ReleaseDC(context->window, context->dc);
  if (context->window) {
    DestroyWindow(context->window);
    if (--live_window_count == 0) UnregisterClassA(kOverlayClassName, host_module);
  }
  delete context;
}

namespace {

uint32_t create_context(const HostArgs* args) {
  uint32_t flags = args->word[4];
  // The record comes first: an allocation that throws leaves nothing to undo.
  std::unique_ptr<Context> record(new Context());
  if (!host_module) host_module = GetModuleHandleA(nullptr);
  HWND emulator = find_emulator_window();
  if (!emulator) {
    write_log_line("Warning: Could not find the emulator window");
    return 0;
  }
  const Placement at = place_in_client_area(args, emulator);
  const bool offscreen = (flags & kCreateOffscreen) != 0;
  HWND window = open_overlay_window(emulator, at, offscreen);
  if (!window) return 0;

  Context* context = record.release();
  context->offscreen = offscreen;
  context->window = window;
  try {
    // Each step logs why it failed; what was made so far goes with the record.
    if (!set_pixel_format(context, flags) || !create_gl_context(context, flags) ||
        !set_up_offscreen_target(context, at) || !set_up_drawing(context, flags, at)) {
      destroy_context(context);
      return 0;
    }
    read_settings(*context);
    return register_context(context);
  } catch (...) {
    // A step that throws fails like one that answers false, the overlay
    // window going with the rest; the entry point logs the exception.
    destroy_context(context);
    throw;
  }
}

}  // namespace

extern "C" uint32_t vl_create_context(const HostArgs* args) {
  return guarded_entry("vl_create_context", [args] { return create_context(args); });
}

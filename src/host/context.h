// Rendering contexts: the record of one context, the registry that owns them,
// and the process-wide state of context creation and activation.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include "common/gl.h"
#include "offscreen/offscreen.h"

struct Renderer;

struct Context {
  uint32_t id = 0;
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC gl_context = nullptr;
  Renderer* renderer = nullptr;  // non-null exactly for a core context
  bool offscreen = false;
  OffscreenTarget target = {};
  std::string name;  // capture name; empty unless a capture directory was set
  uint32_t capture_number = 0;
  uint32_t frame_counter = 0;
  bool profiling = false;
  int64_t total_execute_ticks = 0;
  uint32_t total_buffers = 0;
  uint64_t total_bytes = 0;
  int64_t profile_start_tick = 0;  // 0: no 300-frame window open yet
  int64_t profile_execute_ticks = 0;
  int64_t profile_present_ticks = 0;
  uint32_t profile_buffers = 0;
  uint64_t profile_bytes = 0;
};

// Owns the contexts in it; keyed by context id.
extern std::map<uint32_t, Context*> context_registry;
// The context whose GL context we last made current, or null.
extern Context* current_context;
// The id the next successful creation hands out; never 0.
extern uint32_t next_context_id;

// The registered context with this id, or null.
Context* find_context(uint32_t id);
// Makes the context's GL context current unless it is already; false when
// wglMakeCurrent fails, which leaves no GL context current.
bool activate_context(Context* context);
// The size of the framebuffer that the current context's GL reads from: the
// offscreen target's while it has one, else the overlay window's client
// area. False, with both 0, when no context is current.
bool current_framebuffer_size(int32_t& width, int32_t& height);
// Records that no GL context of ours is current: no current context and no
// current renderer.
void leave_no_context_current();
// Logs the activation warning; entry points return 0 right after.
void log_activation_failure();
// Hands out the next id and registers the context under it. Ids still in use
// after the counter has wrapped are skipped, so no live context is lost.
uint32_t register_context(Context* context);

// Creation and destruction.
constexpr const char* kOverlayClassName = "VelloranNG";
extern HMODULE host_module;
extern uint32_t live_window_count;
extern bool gl_version_logged;

// Tears the context down (renderer, offscreen target, GL context, device
// context, window) and frees the record. Leaves no GL context current.
void destroy_context(Context* context);
HGLRC create_core_context(HDC dc);

// Profile-line helpers shared by freeing and presenting.
const char* profile_name(const Context& context);

#include "host/log.h"
#include "host/context.h"
#include "w3d/renderer.h"

std::map<uint32_t, Context*> context_registry;
Context* current_context = nullptr;
uint32_t next_context_id = 1;

Context* find_context(uint32_t id) {
  auto it = context_registry.find(id);
  return it == context_registry.end() ? nullptr : it->second;
}

bool activate_context(Context* context) {
  // Trusted without asking GL: every call comes from the one thread.
  if (context == current_context) return true;
  if (!wglMakeCurrent(context->dc, context->gl_context)) {
    // A failed wglMakeCurrent leaves no context current, so the next use of
    // any context must make it current again rather than trust the record.
    leave_no_context_current();
    return false;
  }
  current_context = context;
  set_current_renderer(context->renderer);
  return true;
}

bool current_framebuffer_size(int32_t& width, int32_t& height) {
  width = height = 0;
  const Context* c = current_context;
  if (!c) return false;
  if (c->offscreen && c->target.framebuffer != 0) {
    width = c->target.width;
    height = c->target.height;
    return true;
  }
  RECT client;
  if (!GetClientRect(c->window, &client)) return false;
  width = client.right - client.left;
  height = client.bottom - client.top;
  return true;
}

void leave_no_context_current() {
  current_context = nullptr;
  set_current_renderer(nullptr);
}

void log_activation_failure() { write_log_line("Warning: Could not activate a rendering context"); }

static uint32_t advance(uint32_t id) { return id == UINT32_MAX ? 1 : id + 1; }

uint32_t register_context(Context* context) {
  // Only after the counter has wrapped can an id still be in use.
  uint32_t id = next_context_id;
  while (find_context(id)) id = advance(id);
  next_context_id = advance(id);
  context->id = id;
  context_registry[id] = context;
  return id;
}

const char* profile_name(const Context& context) {
  return context.name.empty() ? "context" : context.name.c_str();
}

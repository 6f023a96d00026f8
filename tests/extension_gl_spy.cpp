#include "extension_gl_spy.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "commands/extensions.h"

namespace {

std::vector<GlCall> g_calls;
bool g_forward_draws = true;
bool g_active = false;
ExtensionEntryPoints g_saved_extensions;

// The array set by each pointer call, to be copied out at the next draw.
struct PointerSet {
  size_t call;
  GLint size;
  GLenum type;
  const void* data;
};
std::vector<PointerSet> g_pointers;

__attribute__((format(printf, 1, 2))) void record(const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_calls.push_back(GlCall{text, {}, {}, {}});
}

// Copies what each pointer call since the last push points at, for n elements.
void snapshot_arrays(uint32_t n) {
  for (const PointerSet& p : g_pointers) {
    GlCall& call = g_calls[p.call];
    size_t entries = size_t(n) * size_t(p.size);
    if (p.type == GL_UNSIGNED_BYTE) {
      auto* b = static_cast<const uint8_t*>(p.data);
      call.bytes.assign(b, b + entries);
    } else if (p.type == GL_FLOAT) {
      auto* f = static_cast<const float*>(p.data);
      call.floats.assign(f, f + entries);
    }
  }
}

typedef void(APIENTRY* PushClientAttribFn)(GLbitfield);
typedef void(APIENTRY* PopClientAttribFn)();
typedef void(APIENTRY* ClientStateFn)(GLenum);
typedef void(APIENTRY* PointerFn)(GLint, GLenum, GLsizei, const void*);
typedef void(APIENTRY* DrawArraysFn)(GLenum, GLint, GLsizei);
typedef void(APIENTRY* DrawElementsFn)(GLenum, GLsizei, GLenum, const void*);
typedef void(APIENTRY* GetFloatvFn)(GLenum, GLfloat*);
typedef void(APIENTRY* GetIntegervFn)(GLenum, GLint*);
typedef GLboolean(APIENTRY* IsEnabledFn)(GLenum);

PushClientAttribFn real_push;
PopClientAttribFn real_pop;
ClientStateFn real_enable, real_disable;
PointerFn real_vertex_pointer, real_color_pointer, real_tex_coord_pointer;
DrawArraysFn real_draw_arrays;
DrawElementsFn real_draw_elements;
GetFloatvFn real_get_floatv;
GetIntegervFn real_get_integerv;
IsEnabledFn real_is_enabled;

void APIENTRY spy_push(GLbitfield mask) {
  record("glPushClientAttrib(0x%x)", unsigned(mask));
  g_pointers.clear();
  real_push(mask);
}
void APIENTRY spy_pop() {
  record("glPopClientAttrib()");
  real_pop();
}
void APIENTRY spy_enable(GLenum state) {
  record("glEnableClientState(0x%x)", unsigned(state));
  real_enable(state);
}
void APIENTRY spy_disable(GLenum state) {
  record("glDisableClientState(0x%x)", unsigned(state));
  real_disable(state);
}
void pointer_call(const char* name, GLint size, GLenum type, GLsizei stride, const void* data) {
  record("%s(%d, 0x%x, %d)", name, int(size), unsigned(type), int(stride));
  g_pointers.push_back(PointerSet{g_calls.size() - 1, size, type, data});
}
void APIENTRY spy_vertex_pointer(GLint size, GLenum type, GLsizei stride, const void* data) {
  pointer_call("glVertexPointer", size, type, stride, data);
  real_vertex_pointer(size, type, stride, data);
}
void APIENTRY spy_color_pointer(GLint size, GLenum type, GLsizei stride, const void* data) {
  pointer_call("glColorPointer", size, type, stride, data);
  real_color_pointer(size, type, stride, data);
}
void APIENTRY spy_tex_coord_pointer(GLint size, GLenum type, GLsizei stride, const void* data) {
  pointer_call("glTexCoordPointer", size, type, stride, data);
  real_tex_coord_pointer(size, type, stride, data);
}
void APIENTRY spy_draw_arrays(GLenum mode, GLint first, GLsizei count) {
  record("glDrawArrays(0x%x, %d, %d)", unsigned(mode), int(first), int(count));
  snapshot_arrays(uint32_t(first) + uint32_t(count));
  if (g_forward_draws) real_draw_arrays(mode, first, count);
}
void APIENTRY spy_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  record("glDrawElements(0x%x, %d, 0x%x)", unsigned(mode), int(count), unsigned(type));
  if (type == GL_UNSIGNED_INT && count > 0) {
    auto* i = static_cast<const uint32_t*>(indices);
    g_calls.back().indices.assign(i, i + count);
    snapshot_arrays(*std::max_element(i, i + count) + 1);
  }
  if (g_forward_draws) real_draw_elements(mode, count, type, indices);
}
void APIENTRY spy_get_floatv(GLenum name, GLfloat* values) {
  record("glGetFloatv(0x%x)", unsigned(name));
  real_get_floatv(name, values);
}
void APIENTRY spy_get_integerv(GLenum name, GLint* values) {
  record("glGetIntegerv(0x%x)", unsigned(name));
  real_get_integerv(name, values);
}
GLboolean APIENTRY spy_is_enabled(GLenum cap) {
  record("glIsEnabled(0x%x)", unsigned(cap));
  return real_is_enabled(cap);
}
void APIENTRY spy_client_active_texture(GLenum unit) {
  record("glClientActiveTexture(0x%x)", unsigned(unit));
  g_saved_extensions.client_active_texture(unit);
}

// This executable's import slot for opengl32's `name`.
void** import_slot(const char* name) {
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
    if (_stricmp(reinterpret_cast<const char*>(base + imp->Name), "opengl32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

// Swaps the import slot of `name` with `replacement`; the old value goes to `real`.
template <typename F>
void swap_import(const char* name, F replacement, F& real) {
  void** slot = import_slot(name);
  if (!slot) {
    std::fprintf(stderr, "gl spy: no import of %s\n", name);
    std::abort();
  }
  DWORD old;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  void* previous = *slot;
  *slot = reinterpret_cast<void*>(replacement);
  VirtualProtect(slot, sizeof *slot, old, &old);
  real = reinterpret_cast<F>(previous);
}

template <typename F>
void restore_import(const char* name, F real) {
  F ignored;
  swap_import(name, real, ignored);
}

#define VL_SPY_IMPORTS(X)                                  \
  X("glPushClientAttrib", spy_push, real_push)             \
  X("glPopClientAttrib", spy_pop, real_pop)                \
  X("glEnableClientState", spy_enable, real_enable)        \
  X("glDisableClientState", spy_disable, real_disable)     \
  X("glVertexPointer", spy_vertex_pointer, real_vertex_pointer) \
  X("glColorPointer", spy_color_pointer, real_color_pointer) \
  X("glTexCoordPointer", spy_tex_coord_pointer, real_tex_coord_pointer) \
  X("glDrawArrays", spy_draw_arrays, real_draw_arrays)     \
  X("glDrawElements", spy_draw_elements, real_draw_elements) \
  X("glGetFloatv", spy_get_floatv, real_get_floatv)        \
  X("glGetIntegerv", spy_get_integerv, real_get_integerv)  \
  X("glIsEnabled", spy_is_enabled, real_is_enabled)

}  // namespace

void start_gl_spy(bool forward_draws) {
  if (g_active) stop_gl_spy();
  g_calls.clear();
  g_pointers.clear();
  g_forward_draws = forward_draws;
#define VL_SWAP(name, spy, real) swap_import(name, &spy, real);
  VL_SPY_IMPORTS(VL_SWAP)
#undef VL_SWAP
  load_extension_entry_points();
  g_saved_extensions = extension_entry_points;
  if (extension_entry_points.client_active_texture)
    extension_entry_points.client_active_texture = spy_client_active_texture;
  g_active = true;
}

void stop_gl_spy() {
  if (!g_active) return;
#define VL_RESTORE(name, spy, real) restore_import(name, real);
  VL_SPY_IMPORTS(VL_RESTORE)
#undef VL_RESTORE
  extension_entry_points = g_saved_extensions;
  g_active = false;
}

const std::vector<GlCall>& gl_spy_calls() { return g_calls; }

std::vector<std::string> gl_spy_texts() {
  std::vector<std::string> texts;
  for (const GlCall& c : g_calls) texts.push_back(c.text);
  return texts;
}

const GlCall* gl_spy_find(const std::string& prefix) {
  for (const GlCall& c : g_calls)
    if (c.text.compare(0, prefix.size(), prefix) == 0) return &c;
  return nullptr;
}

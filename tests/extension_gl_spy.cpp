/*
 * Records, as text, the GL calls the library makes while drawing client arrays, by patching this
 * executable's opengl32.dll imports so that each call is logged and then passed to the original.
 * Pointer calls remember their size, type and data, and the next draw copies that many elements
 * into the pointer call's record, so a test sees the arrays as GL read them. start_gl_spy needs a
 * current context because it also loads the extension record and swaps its client-texture-unit
 * pointer. stop_gl_spy drops the patches and puts the saved record back, and gl_spy_state_texts
 * filters the log afterwards.
 */
#include "extension_gl_spy.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include "commands/extensions.h"
#include "import_patch.h"

namespace {

// Every recorded call in order; PointerSet::call indexes into it, so entries are only ever
// appended while recording.
std::vector<GlCall> g_calls;
bool g_forward_draws = true;
bool g_active = false;
// The extension record as loaded at start: spy_client_active_texture forwards through it, and
// stop_gl_spy restores it.
ExtensionEntryPoints g_saved_extensions;

// The array set by each pointer call, to be copied out at the next draw.
struct PointerSet {
  // Index in g_calls of the pointer call's own record, which the next draw fills.
  size_t call;
  GLint size;
  GLenum type;
  const void* data;
};
std::vector<PointerSet> g_pointers;

// The text is cut to 159 characters by vsnprintf; the format attribute lets the compiler check the
// arguments against the format.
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
    // Only GL_UNSIGNED_BYTE and GL_FLOAT arrays are copied; other types leave the record's vectors
    // empty. For example, n 3 with size 2 copies 6 floats.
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
  // Arrays set before a push belong to earlier set-up, so a draw snapshots only the pointer calls
  // made since the last push.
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
  // The record just added by record() is the last one, hence size() - 1.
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
  // A draw from first with count elements reads elements 0 to first+count-1, so for first 1 and
  // count 2 three elements are copied.
  snapshot_arrays(uint32_t(first) + uint32_t(count));
  if (g_forward_draws) real_draw_arrays(mode, first, count);
}
void APIENTRY spy_draw_elements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  record("glDrawElements(0x%x, %d, 0x%x)", unsigned(mode), int(count), unsigned(type));
  // The count > 0 guard keeps max_element off an empty range. The highest index plus one is how
  // many elements the draw reads, e.g. indices {2, 1} read 3.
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
  // The record's slot now points at this function, so the call goes through the pointer saved at
  // start.
  g_saved_extensions.gl.client_active_texture(unit);
}

// The import patches in force while recording; each puts its slot back when
// it goes.
std::vector<std::unique_ptr<th::ImportPatch>> g_patches;

template <typename F>
void patch(const char* name, F spy, F& real) {
  g_patches.push_back(std::make_unique<th::ImportPatch>("opengl32.dll", name, reinterpret_cast<void*>(spy)));
  // original() is the address the import held before patching; the real_ pointers forward to it.
  real = reinterpret_cast<F>(g_patches.back()->original());
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool is_query(const std::string& text) { return starts_with(text, "glGet") || starts_with(text, "glIsEnabled"); }

// A call that acts on the selected client texture unit's arrays.
bool is_array_call(const std::string& text) {
  return starts_with(text, "glEnableClientState") || starts_with(text, "glDisableClientState") ||
         text.find("Pointer(") != std::string::npos;
}

}  // namespace

void start_gl_spy(bool forward_draws) {
  // Stopping first means a restart patches the real entry points rather than the spies left by the
  // previous start.
  if (g_active) stop_gl_spy();
  g_calls.clear();
  g_pointers.clear();
  g_forward_draws = forward_draws;
  patch("glPushClientAttrib", &spy_push, real_push);
  patch("glPopClientAttrib", &spy_pop, real_pop);
  patch("glEnableClientState", &spy_enable, real_enable);
  patch("glDisableClientState", &spy_disable, real_disable);
  patch("glVertexPointer", &spy_vertex_pointer, real_vertex_pointer);
  patch("glColorPointer", &spy_color_pointer, real_color_pointer);
  patch("glTexCoordPointer", &spy_tex_coord_pointer, real_tex_coord_pointer);
  patch("glDrawArrays", &spy_draw_arrays, real_draw_arrays);
  patch("glDrawElements", &spy_draw_elements, real_draw_elements);
  patch("glGetFloatv", &spy_get_floatv, real_get_floatv);
  patch("glGetIntegerv", &spy_get_integerv, real_get_integerv);
  patch("glIsEnabled", &spy_is_enabled, real_is_enabled);
  // The record must be loaded before it is copied. Only a present pointer is swapped, so a missing
  // entry point stays null and the command code still treats it as absent.
  load_extension_entry_points();
  g_saved_extensions = extension_entry_points;
  if (extension_entry_points.gl.client_active_texture)
    extension_entry_points.gl.client_active_texture = spy_client_active_texture;
  g_active = true;
}

void stop_gl_spy() {
  if (!g_active) return;
  // Destroying each patch puts its import slot back.
  g_patches.clear();
  extension_entry_points = g_saved_extensions;
  g_active = false;
}

const std::vector<GlCall>& gl_spy_calls() { return g_calls; }

std::vector<std::string> gl_spy_texts() {
  std::vector<std::string> texts;
  for (const GlCall& c : g_calls) texts.push_back(c.text);
  return texts;
}

std::vector<std::string> gl_spy_state_texts() {
  std::vector<std::string> texts;
  // Queries pass without clearing a pending selection. Any other call clears it and keeps it only
  // when that call is an array call, so selecting unit 1, querying, then selecting unit 0 and
  // calling glVertexPointer keeps only the unit 0 selection.
  std::string selection;  // a unit selection not yet acted on
  for (const GlCall& c : g_calls) {
    if (is_query(c.text)) continue;
    if (starts_with(c.text, "glClientActiveTexture")) {
      selection = c.text;
      continue;
    }
    if (!selection.empty() && is_array_call(c.text)) texts.push_back(selection);
    selection.clear();
    texts.push_back(c.text);
  }
  return texts;
}

const GlCall* gl_spy_find(const std::string& prefix) {
  for (const GlCall& c : g_calls)
    if (c.text.compare(0, prefix.size(), prefix) == 0) return &c;
  return nullptr;
}

// The platform headers every GL-facing file needs, in the order they need them.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/wglext.h>

// One integer of GL state, or `fallback` when GL gives none: no current GL
// context, or a query between glBegin and glEnd, leaves the value untouched.
inline GLint gl_integer_or(GLenum pname, GLint fallback) {
  GLint value = fallback;
  glGetIntegerv(pname, &value);
  return value;
}

// A fallback for gl_integer_or that no count, size or setting it guards can
// be: the caller tells "no answer" from every real one.
constexpr GLint kNoAnswer = -1;

// The address of one entry point of the current GL context, or null when the
// driver lacks it. Some drivers answer a name they lack with a small number
// (1, 2 or 3) or -1 instead of null.
inline PROC gl_entry_point(const char* name) {
  PROC p = wglGetProcAddress(name);
  const intptr_t value = reinterpret_cast<intptr_t>(reinterpret_cast<void*>(p));
  return (value >= -1 && value <= 3) ? nullptr : p;
}

// The same, as the function type the caller names.
template <typename F>
F gl_entry_point_as(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(gl_entry_point(name)));
}

// A set of entry points is a record of function pointers and nothing else,
// with a list of their names in member order. Every name is fetched, in list
// order, and the whole set is written; true when none is missing.
template <typename Set, size_t N>
bool fetch_gl_entry_points(Set& set, const char* const (&names)[N]) {
  static_assert(sizeof(Set) == N * sizeof(PROC), "one name per member, no gaps");
  PROC found[N];
  bool complete = true;
  for (size_t i = 0; i < N; ++i) {
    found[i] = gl_entry_point(names[i]);
    if (!found[i]) complete = false;
  }
  std::memcpy(&set, found, sizeof found);
  return complete;
}

// Whether no member of a set fetched as above is null.
template <typename Set>
bool has_every_gl_entry_point(const Set& set) {
  static_assert(sizeof(Set) % sizeof(PROC) == 0, "a record of function pointers only");
  PROC slots[sizeof(Set) / sizeof(PROC)];
  std::memcpy(slots, &set, sizeof slots);
  for (PROC slot : slots)
    if (!slot) return false;
  return true;
}

// The platform headers every GL-facing file needs, in the order they need them.
#pragma once
#include <windows.h>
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

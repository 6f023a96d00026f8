// A driver that answers some queries with nothing, as GL does for a query it
// refuses: the receiving value keeps what it held. Put in place with
// th::ImportPatch over the executable's import; every other query reaches
// the real entry point.
#pragma once
#include <algorithm>
#include <vector>
#include "common/gl.h"

struct UnansweredIntegers {
  static inline std::vector<GLenum> silent;
  static inline decltype(&glGetIntegerv) real = nullptr;
  static void APIENTRY get(GLenum pname, GLint* values) {
    if (std::find(silent.begin(), silent.end(), pname) == silent.end()) real(pname, values);
  }
};

struct UnansweredTextureLevels {
  static void APIENTRY get(GLenum, GLint, GLenum, GLint*) {}
};

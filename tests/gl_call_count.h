// Counts the calls the library's linked code makes to one GL entry point,
// through this executable's import of it: a Watch names the entry point and
// its counting stand-in; th::ImportPatch puts the stand-in in place.
#pragma once
#include "common/gl.h"

template <auto Fn>
struct CallCount;

template <typename R, typename... A, R(APIENTRY* Fn)(A...)>
struct CallCount<Fn> {
  static inline int calls = 0;
  static inline R(APIENTRY* real)(A...) = nullptr;
  static R APIENTRY count(A... args) {
    ++calls;
    return real(args...);
  }
};

struct Watch {
  const char* name;
  void* hook;
  void** real;
  int* calls;
};

#define WATCH(fn)                                                                                       \
  Watch {                                                                                               \
    #fn, reinterpret_cast<void*>(&CallCount<&fn>::count), reinterpret_cast<void**>(&CallCount<&fn>::real), \
        &CallCount<&fn>::calls                                                                          \
  }

// The performance counter that every profile figure is measured in.
#pragma once
#include <windows.h>
#include <cstdint>

inline int64_t performance_counter() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

// Ticks a second.
inline int64_t performance_frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return f.QuadPart;
}

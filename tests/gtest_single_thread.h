// Forced into the test framework's own build, which CMake makes
// single-threaded with GTEST_IS_THREADSAFE=0, a public definition of the
// gtest target so that the tests agree with it on the framework's records.
//
// The tests run on one thread. Built thread-safe on Windows, the framework
// starts a Windows thread of its own, to watch for thread exits, the first
// time an expectation fails or a trace is scoped. Under 32-bit Wine on qemu
// that second thread died of an illegal instruction, taking the process and
// every later result with it, when the main thread raised an exception just
// after starting it, or loaded a library seconds later.
#pragma once
#include <windows.h>

namespace testing {
namespace internal {

// The framework's Windows death tests own their handles through this, which
// its headers declare only when built thread-safe.
class AutoHandle {
 public:
  typedef void* Handle;
  AutoHandle() : handle_(INVALID_HANDLE_VALUE) {}
  explicit AutoHandle(Handle handle) : handle_(handle) {}
  ~AutoHandle() { Reset(); }
  AutoHandle(const AutoHandle&) = delete;
  AutoHandle& operator=(const AutoHandle&) = delete;

  Handle Get() const { return handle_; }
  void Reset() { Reset(INVALID_HANDLE_VALUE); }
  void Reset(Handle handle) {
    if (handle_ != handle) {
      if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
      handle_ = handle;
    }
  }

 private:
  Handle handle_;
};

}  // namespace internal
}  // namespace testing

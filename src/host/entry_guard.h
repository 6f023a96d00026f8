// No exception may leave an entry point: the emulator cannot catch ours, and
// one that escapes ends its whole process. Each vl_ entry point runs its body
// through guarded_entry, which turns whatever escapes into the entry point's
// failure result, 0, and one warning line in the log.
#pragma once
#include <cstdint>
#include <exception>
#include "host/log.h"

template <typename Body>
uint32_t guarded_entry(const char* entry, Body body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    log_escaped_exception(entry, e.what());
  } catch (...) {
    log_escaped_exception(entry, "unknown exception");
  }
  return 0;
}

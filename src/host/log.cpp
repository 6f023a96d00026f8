#include "host/log.h"
#include <cstdio>
#include <fstream>
#include <string>
#include "host/entry_guard.h"
#include "host/exports.h"

// Created at the first message and never closed, so every line is on disk
// the moment it is written, whatever happens to the process afterwards. A
// failed open leaves a failed stream here: it is never attempted again.
static std::ofstream* log_stream = nullptr;

void write_log_line(const char* text) {
  if (!log_stream) log_stream = new std::ofstream("VelloranNGLog.txt", std::ios::out | std::ios::trunc);
  *log_stream << text << '\n';
  log_stream->flush();
}

void log_escaped_exception(const char* entry, const char* what) noexcept {
  // Built without allocating: the exception may be that memory ran out.
  char line[256];
  std::snprintf(line, sizeof line, "Warning: Internal error in %s: %s", entry, what);
  try {
    write_log_line(line);
  } catch (...) {
  }
}

void close_log() {
  delete log_stream;
  log_stream = nullptr;
}

// The text is read byte by byte, each byte resolved on its own: it ends at
// its NUL, or where it runs into memory the guest does not own or that does
// not continue the bytes before it in host memory.
static bool read_guest_text(AddressResolver resolve, uint32_t address, std::string& text) {
  const char* first = static_cast<const char*>(resolve(address));
  if (!first) return false;
  for (uint32_t offset = 0;; ++offset) {
    if (offset != 0) {
      if (address + offset < address) break;  // the 32-bit space ends here
      if (resolve(address + offset) != first + offset) break;
    }
    if (first[offset] == '\0') break;
    text += first[offset];
  }
  return true;
}

extern "C" uint32_t vl_log(const HostArgs* args) {
  return guarded_entry("vl_log", [args] {
    std::string text;
    if (read_guest_text(uni_resolve, args->word[7], text)) write_log_line(text.c_str());
    return 0u;
  });
}

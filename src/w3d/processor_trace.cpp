/*
 * Builds the one-line text trace of a W3D command and decides which commands get one: every
 * command while the current buffer is traced, otherwise, with texture tracing on, only those whose
 * table entry is marked for it. The line is assembled in a fixed 320-byte buffer.
 */
#include "w3d/processor_trace.h"
#include <cstdio>
#include <cstring>
#include "w3d/processor.h"
#include "w3d/processor_commands.h"

namespace {

constexpr size_t kLineSize = 320;
constexpr size_t kStopAfterLength = 299;
constexpr uint32_t kLastTracedWord = 21;
constexpr uint32_t kElidedFromWords = 23;

// Appends to a NUL-terminated line, cutting off what does not fit.
template <typename... Args>
void append(char (&line)[kLineSize], const char* format, Args... args) {
  size_t used = std::strlen(line);
  std::snprintf(line + used, kLineSize - used, format, args...);
}

}  // namespace

bool w3d_command_traced(uint16_t opcode) {
  if (trace_current_buffer) return true;
  if (!trace_texture_commands) return false;
  const W3dCommand* command = find_w3d_command(opcode);
  return command && command->texture_trace;
}

std::string format_w3d_trace_line(const CommandView& view, uint32_t result, bool executed) {
  char line[kLineSize] = {};
  append(line, "W3D %04X:", unsigned(view.opcode()));
  if (view.word_count >= 2) {
    // Prints words 1 to 21 at most. With 22 words every one is shown; from 23 on, word 22 is the
    // first left out, which the " ..." marks. A line already past 299 characters also stops early,
    // and append cuts off anything past the buffer.
    for (uint32_t i = 1;;) {
      if (std::strlen(line) > kStopAfterLength) break;
      append(line, " %X", unsigned(view.word(i)));
      ++i;
      if (i >= view.word_count || i > kLastTracedWord) break;
    }
  }
  append(line, "%s -> %d%s", view.word_count >= kElidedFromWords ? " ..." : "", int(int32_t(result)),
         executed ? "" : " (bad)");
  return line;
}

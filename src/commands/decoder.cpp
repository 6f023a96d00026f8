#include "commands/decoder.h"
#include <cstdio>
#include "commands/command_view.h"
#include "commands/extensions.h"
#include "commands/passthrough.h"
#include "common/be.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "host/log.h"
#include "w3d/processor.h"
#include "w3d/renderer.h"

bool inside_gl_begin = false;

namespace {

// The extension block runs to the top of the opcode space.
constexpr bool is_extension_opcode(uint32_t opcode) { return opcode >= kExtensionBlockStart; }

// Argument word i in host order, 0 where the command has none.
uint32_t argument_or_zero(const CommandView& command, uint32_t i) {
  return i < command.word_count ? command.word(i) : 0;
}

// "GL <opcode>:" and up to eight argument words, all in hexadecimal.
void write_trace_line(const CommandView& command, uint32_t opcode) {
  char line[160];
  int length = std::snprintf(line, sizeof line, "GL %X:", unsigned(opcode));
  for (uint32_t i = 1; i < command.word_count && i <= 8; ++i) {
    if (length < 1 || length > 147) break;
    length += std::snprintf(line + length, sizeof line - size_t(length), " %X", unsigned(command.word(i)));
  }
  write_log_line(line);
}

void check_gl_error(const CommandView& command, uint32_t opcode) {
  GLenum error = glGetError();
  if (error == GL_NO_ERROR) return;
  char line[120];
  std::snprintf(line, sizeof line, "GL error 0x%X after opcode %u: %X %X %X", unsigned(error), unsigned(opcode),
                unsigned(argument_or_zero(command, 1)), unsigned(argument_or_zero(command, 2)),
                unsigned(argument_or_zero(command, 3)));
  write_log_line(line);
}

// After a pass-through or extension command. Kept out of line: traced
// buffers are rare and the untraced path is one test.
void after_traced_command(const CommandView& command, uint32_t opcode) {
  write_trace_line(command, opcode);
  if (opcode == pass_through_op::glBegin) {
    // glGetError between glBegin and glEnd is itself an error.
    inside_gl_begin = true;
    return;
  }
  if (opcode == pass_through_op::glEnd) {
    inside_gl_begin = false;
  } else if (inside_gl_begin || is_extension_opcode(opcode)) {
    // Extension commands are never checked.
    return;
  }
  check_gl_error(command, opcode);
}

inline void after_command(const CommandView& command, uint32_t opcode) {
  if (trace_current_buffer) after_traced_command(command, opcode);
  else if (opcode == pass_through_op::glEnd) inside_gl_begin = false;
}

}  // namespace

bool log_bad_command(const uint8_t* header, uint32_t word_count) {
  char line[96];
  std::snprintf(line, sizeof line, "Bad command: opcode %u, %u words", unsigned(header_opcode(load_be32(header))),
                unsigned(word_count));
  write_log_line(line);
  return false;
}

uint32_t execute_command_buffer(const void* buffer, uint32_t length, AddressResolver resolve) {
  uint32_t result = 0;
  if (length < 4) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  // 64-bit so that no sum near 4 GiB can wrap.
  uint64_t offset = 0;
  // Only W3D commands add to the batch. Once it has been drawn, the commands
  // up to the next W3D command would find it empty: they skip the call. A
  // batch may be left over from an earlier buffer, so the first one asks.
  bool batch_may_be_pending = true;
  auto draw_pending_batch = [&batch_may_be_pending] {
    if (!batch_may_be_pending) return;
    flush_batch();
    batch_may_be_pending = false;
  };
  do {
    const uint8_t* header = bytes + offset;
    uint32_t header_word = load_be32(header);
    uint32_t opcode = header_opcode(header_word);
    uint32_t word_count = header_word_count(header_word);
    if (word_count == 0 || offset + 4 * uint64_t(word_count) > length) {
      log_bad_command(header, word_count);
      return 0;
    }
    const CommandView command{header, word_count, resolve};
    result = 0;

    if (opcode - kFirstPassThroughOpcode < kPassThroughOpcodeCount) {
      draw_pending_batch();
      const PassThroughEntry& entry = pass_through_table[opcode - kFirstPassThroughOpcode];
      if (word_count != entry.word_count || !entry.handler(command, &result)) {
        log_bad_command(header, word_count);
        return 0;
      }
      after_command(command, opcode);
    } else if (opcode >= kW3dBlockStart && opcode <= kW3dBlockEnd) {
      // W3D commands batch their vertices and trace themselves.
      batch_may_be_pending = true;
      if (!execute_w3d_command(command, &result)) {
        log_bad_command(header, word_count);
        return 0;
      }
    } else if (is_extension_opcode(opcode)) {
      draw_pending_batch();
      if (!execute_gl_extension_command(command, &result)) {
        log_bad_command(header, word_count);
        return 0;
      }
      after_command(command, opcode);
    } else {
      // Opcode 0, or between the pass-through and W3D ranges.
      draw_pending_batch();
      log_bad_command(header, word_count);
      return 0;
    }
    offset += 4 * uint64_t(word_count);
  } while (offset + 4 <= length);
  return result;
}

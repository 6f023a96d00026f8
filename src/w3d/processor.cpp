/*
 * Runs one W3D command. It is accepted only with a current renderer, an opcode in the table and an
 * exact word count, and a row marked for it draws the pending batch before its handler runs.
 */
#include "w3d/processor.h"
#include "host/log.h"
#include "w3d/processor_commands.h"
#include "w3d/processor_trace.h"
#include "w3d/renderer.h"

bool trace_current_buffer = false;
bool trace_texture_commands = false;

namespace {

// A refused command touches nothing: the word count is settled before any
// operand is read.
const W3dCommand* accepted(const CommandView& view) {
  if (!has_current_renderer()) return nullptr;
  const W3dCommand* command = find_w3d_command(view.opcode());
  return command && w3d_word_count_matches(view) ? command : nullptr;
}

}  // namespace

bool execute_w3d_command(const CommandView& view, uint32_t* result) {
  *result = 0;
  const W3dCommand* command = accepted(view);
  if (command) {
    if (command->draws_batch_first) flush_batch();
    command->handler(view, result);
  }
  // Refused commands are traced too, flagged as not accepted, with the 0 result set on entry.
  if (w3d_command_traced(view.opcode()))
    write_log_line(format_w3d_trace_line(view, *result, command != nullptr).c_str());
  return command != nullptr;
}

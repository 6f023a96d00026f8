// Framing and dispatch of command buffers.
#pragma once
#include <cstdint>
#include "common/guest_memory.h"

// Executes a resolved buffer of `length` bytes; the result of its last
// command, or 0 for a buffer shorter than one word or one that ends with a
// bad command.
uint32_t execute_command_buffer(const void* buffer, uint32_t length, AddressResolver resolve);

// Logs "Bad command: opcode %u, %u words" for the command at `header` and
// returns false, so a handler can end with `return log_bad_command(...)`.
bool log_bad_command(const uint8_t* header, uint32_t word_count);

// Set by a glBegin of a traced buffer, cleared by any glEnd: the traced GL
// error check keeps quiet in between, where glGetError itself is an error.
// Process-wide, shared by all contexts, never reset.
extern bool inside_gl_begin;

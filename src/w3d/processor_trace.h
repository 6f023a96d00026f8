// The trace line of one W3D command: its opcode, up to 21 operand words in
// hexadecimal and its result.
#pragma once
#include <cstdint>
#include <string>
#include "commands/command_view.h"

// Whether the command gets a trace line under the two trace flags.
bool w3d_command_traced(uint16_t opcode);

// "W3D %04X:" with " %X" per word, then " ..." for a command of more than 22
// words, " -> " and the result, and " (bad)" for a refused command.
std::string format_w3d_trace_line(const CommandView& view, uint32_t result, bool executed);

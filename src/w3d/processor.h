// The W3D command processor (opcodes 0x8000 to 0x8021).
#pragma once
#include <cstdint>
#include "commands/command_view.h"

// Set by vl_execute for every buffer: trace each command of this buffer.
extern bool trace_current_buffer;
// Set at context creation from VELLORAN_TRACE: trace the texture commands.
extern bool trace_texture_commands;

// True when the command was accepted and executed; false makes it a bad
// command. Writes the command's result (0 for all but texture creation).
bool execute_w3d_command(const CommandView& command, uint32_t* result);

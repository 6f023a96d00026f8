#include "w3d/processor.h"

bool trace_current_buffer = false;
bool trace_texture_commands = false;

bool execute_w3d_command(const CommandView&, uint32_t*) { return false; }

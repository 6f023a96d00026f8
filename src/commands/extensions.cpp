#include "commands/extensions.h"

ExtensionEntryPoints extension_entry_points;

void load_extension_entry_points() {}

bool execute_gl_extension_command(const CommandView&, uint32_t*) { return false; }

// The commands of legacy contexts beyond OpenGL 1.1 (opcodes 0x9000 to 0x9004).
#pragma once
#include <cstdint>
#include "commands/command_view.h"
#include "common/gl.h"

// The five entry points beyond OpenGL 1.1 that these commands need. Fetched
// together at the first need and never again in the process; a null pointer
// is one the driver does not have, and the command that needs it does nothing.
struct ExtensionFunctions {
  PFNGLACTIVETEXTUREPROC active_texture;
  PFNGLCLIENTACTIVETEXTUREPROC client_active_texture;
  PFNGLMULTITEXCOORD2FPROC multi_tex_coord_2f;
  PFNGLBLENDEQUATIONPROC blend_equation;
  PFNGLBLENDFUNCSEPARATEPROC blend_func_separate;
};
struct ExtensionEntryPoints {
  bool loaded;  // set before the first fetch, never cleared
  ExtensionFunctions gl;
};

extern ExtensionEntryPoints extension_entry_points;

// Fetches the five pointers with wglGetProcAddress unless they have been
// fetched already; the GL context current at that moment provides them for
// every context that follows.
void load_extension_entry_points();

// Executes one command with an opcode of 0x9000 or higher. Writes 0 to the
// result slot before anything else. False for an opcode past 0x9004 or a word
// count other than the opcode's exact count (a bad command); every
// well-formed command gives true, also when it did nothing.
bool execute_gl_extension_command(const CommandView& command, uint32_t* result);

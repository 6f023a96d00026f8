// The commands of legacy contexts beyond OpenGL 1.1 (opcodes 0x9000 to 0x9004).
#pragma once
#include <cstdint>
#include "commands/command_view.h"
#include "common/gl.h"

struct ExtensionEntryPoints {
  bool loaded;
  PFNGLACTIVETEXTUREPROC glActiveTexture;
  PFNGLCLIENTACTIVETEXTUREPROC glClientActiveTexture;
  PFNGLMULTITEXCOORD2FPROC glMultiTexCoord2f;
  PFNGLBLENDEQUATIONPROC glBlendEquation;
  PFNGLBLENDFUNCSEPARATEPROC glBlendFuncSeparate;
};

extern ExtensionEntryPoints extension_entry_points;

// Fetches the five at the first need and never again in the process.
void load_extension_entry_points();

// True when the command was accepted and executed; false makes it a bad command.
bool execute_gl_extension_command(const CommandView& command, uint32_t* result);

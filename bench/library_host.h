// The library as the decoder, W3D and read-back figures drive it: its linked
// copy (the same objects the DLL is made of) called through the exported
// entry points, over an emulator window, with the log in a directory of its
// own. Linking rather than loading lets a figure reach the renderer's
// internals, e.g. to take the uniform uploads out of one run.
#pragma once
#include <cstdint>
#include "test_host.h"

namespace bench {

// Once per process: a temporary current directory, the emulator window and
// the resolver. Every figure group calls it first.
void enter_library_host();

// A context at the emulator window's top left; 0 when it could not be made
// (the reason is in the log). It is current when this returns, and GL's
// allocator has been warmed up on it (library_host.cpp says why).
// flags: the create flags of common/protocol.h.
uint32_t create_context(int32_t width, int32_t height, uint32_t flags);
void free_context(uint32_t id);

uint32_t execute(uint32_t id, uint32_t address, uint32_t length);
void swap(uint32_t id, uint32_t read_back_target = 0);
void finish(uint32_t id);

// A command buffer placed in emulated memory.
struct Buffer {
  uint32_t address;
  uint32_t length;
  uint32_t commands;
};
Buffer place(const th::CommandWriter& writer, uint32_t commands);

// Fails the run when the library's log holds anything but the OpenGL
// version line: a warning, a bad command, a GL error, a shader message. Does
// nothing when no group used the library.
void check_library_log();

// Prints why a group has no table, in place of it.
void print_skipped(const char* title, const char* why);

}  // namespace bench

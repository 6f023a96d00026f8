// The OpenGL 1.1 pass-through: opcodes 1 to 336, one per GL 1.1 entry point,
// numbered by the entry points' names in byte order.
#pragma once
#include <cstdint>
#include "commands/command_view.h"
#include "common/protocol.h"

// Executes one command whose word count the decoder has already checked
// against the entry's; may write the result slot. True when accepted.
using PassThroughHandler = bool (*)(const CommandView& command, uint32_t* result);

struct ExtentRule;  // passthrough_extents.h

struct PassThroughEntry {
  const char* name;       // the GL entry point, e.g. "glTexImage2D"
  uint32_t word_count;    // 1 + parameters + doubles, from the GL prototype
  uint16_t opcode;        // beside the count, where it takes no room of its own
  PassThroughHandler handler;
  // How far GL reaches behind each pointer argument: one rule per pointer
  // parameter, in kExtentRules.
  const ExtentRule* extents;
  uint32_t extent_count;
};

// Indexed by opcode - 1.
extern const PassThroughEntry pass_through_table[kPassThroughOpcodeCount];

// The emulated addresses handed to the array-pointer commands,
// glInterleavedArrays, glFeedbackBuffer and glSelectBuffer, kept so that
// glGetPointerv can answer with a guest address rather than a host pointer.
// Process-wide, zero at load, never cleared.
enum RecordedPointer : uint32_t {
  kVertexArrayPointer,
  kNormalArrayPointer,
  kColorArrayPointer,
  kIndexArrayPointer,
  kTexCoordArrayPointer,
  kEdgeFlagArrayPointer,
  kFeedbackBufferPointer,
  kSelectionBufferPointer,
  kRecordedPointerCount
};

extern uint32_t recorded_pointers[kRecordedPointerCount];

// The client-array draw (0x9000): big-endian arrays in emulated memory are
// converted into host copies and drawn through GL's client arrays, with a
// dump of the draw's inputs and the fixed-function state in traced buffers.
#pragma once
#include <cstdint>
#include <vector>
#include "commands/command_view.h"

// The most elements one draw converts and the most indices it reads.
constexpr uint32_t kMaxClientArrayElements = 1048576;

// One array's descriptor in host order. `enabled` is false for an array
// whose enabled word is 0 or whose address is 0.
struct ClientArrayDescriptor {
  bool enabled;
  uint32_t size;    // components per element
  uint32_t type;    // GL type of one component
  uint32_t stride;  // bytes from one element's start to the next
  uint32_t address; // emulated address of element 0
};

// The host copy of one array, tightly packed: after a successful conversion
// exactly one of the two holds N * size entries (bytes for GL_UNSIGNED_BYTE,
// floats for every other type); otherwise both are empty.
struct ConvertedClientArray {
  std::vector<float> floats;
  std::vector<uint8_t> bytes;
};

// Executes one well-formed 0x9000 command. Always true: bad data makes the
// command draw nothing, or draw without the array concerned, silently.
bool draw_client_arrays(const CommandView& command);

// Bytes of one component of `type`, which is also the element size of an
// index array of that type.
uint32_t client_array_component_bytes(uint32_t type);

// Converts elements 0 to n - 1 of the array that `descriptor` describes,
// resolving its whole extent once through `command.resolve`. False (and
// `out` empty) for a size outside 1 to 4 or an extent that does not resolve.
bool convert_client_array(const CommandView& command, const ClientArrayDescriptor& descriptor,
                          uint32_t n, ConvertedClientArray& out);

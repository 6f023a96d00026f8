// One command as the decoder hands it on to a command processor.
#pragma once
#include <cstdint>
#include "common/be.h"
#include "common/guest_memory.h"
#include "common/protocol.h"

struct CommandView {
  const uint8_t* header;   // the command's header word, in the resolved buffer
  uint32_t word_count;     // words including the header; all lie in the buffer
  AddressResolver resolve;

  // Word i of the command (0 is the header); i must be below word_count.
  uint32_t word(uint32_t i) const { return load_be32(header + 4 * size_t(i)); }
  float f32(uint32_t i) const { return bits_to_f32(word(i)); }
  uint16_t opcode() const { return header_opcode(word(0)); }
};

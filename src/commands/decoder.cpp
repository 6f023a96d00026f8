#include "commands/decoder.h"
#include <cstdio>
#include "common/be.h"
#include "host/log.h"

uint32_t execute_command_buffer(const void*, uint32_t, AddressResolver) { return 0; }

bool log_bad_command(const uint8_t* header, uint32_t word_count) {
  char line[96];
  std::snprintf(line, sizeof line, "Bad command: opcode %u, %u words", unsigned(load_be32(header) >> 16),
                unsigned(word_count));
  write_log_line(line);
  return false;
}

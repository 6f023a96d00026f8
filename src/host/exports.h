// The library's exported entry points. Each vl_ entry point takes a pointer to
// the host's argument record: consecutive 32-bit words in host byte order.
#pragma once
#include <cstdint>
#include "common/guest_memory.h"

// Words 0 to 7; words 5 and 6 are never read.
struct HostArgs {
  uint32_t word[8];
};

extern "C" {
extern AddressResolver uni_resolve;
int uni_init();
uint32_t vl_protocol_version();
uint32_t vl_create_context(const HostArgs* args);
uint32_t vl_free_context(const HostArgs* args);
uint32_t vl_execute(const HostArgs* args);
uint32_t vl_swap_buffers(const HostArgs* args);
uint32_t vl_finish_frame(const HostArgs* args);
uint32_t vl_move_window(const HostArgs* args);
uint32_t vl_log(const HostArgs* args);
}

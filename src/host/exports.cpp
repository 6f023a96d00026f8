#include "host/exports.h"

extern "C" {
AddressResolver uni_resolve = nullptr;
int uni_init() { return 0; }
uint32_t vl_protocol_version() { return 9; }
uint32_t vl_create_context(const HostArgs*) { return 0; }
uint32_t vl_free_context(const HostArgs*) { return 0; }
uint32_t vl_execute(const HostArgs*) { return 0; }
uint32_t vl_swap_buffers(const HostArgs*) { return 0; }
uint32_t vl_finish_frame(const HostArgs*) { return 0; }
uint32_t vl_move_window(const HostArgs*) { return 0; }
uint32_t vl_log(const HostArgs*) { return 0; }
}

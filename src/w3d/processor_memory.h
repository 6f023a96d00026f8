// W3D data behind emulated addresses, one element at a time. Each element is
// resolved on its own, so consecutive elements need not be contiguous on the
// host; an element at address 0, or one that does not resolve as a whole,
// reads as 0 and is not written. Address arithmetic is the caller's, in
// wrapping 32-bit unsigned.
#pragma once
#include <cstdint>
#include "common/guest_memory.h"

uint8_t guest_u8(AddressResolver resolve, uint32_t address);
uint16_t guest_u16(AddressResolver resolve, uint32_t address);
uint32_t guest_u32(AddressResolver resolve, uint32_t address);
float guest_f32(AddressResolver resolve, uint32_t address);
// Two 32-bit words, the high one first, each resolved on its own.
double guest_f64(AddressResolver resolve, uint32_t address);

void put_guest_u32(AddressResolver resolve, uint32_t address, uint32_t value);

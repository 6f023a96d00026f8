#include "w3d/processor_memory.h"
#include "common/be.h"

// The element's bytes through one pointer, or null. A multi-byte element is
// resolved at both ends: one that straddles a seam in host memory, or wraps
// the address space, counts as not resolving rather than being read across.
static uint8_t* element(AddressResolver resolve, uint32_t address, uint32_t bytes) {
  if (address == 0) return nullptr;
  return static_cast<uint8_t*>(resolve_range(resolve, address, bytes));
}

uint8_t guest_u8(AddressResolver resolve, uint32_t address) {
  const uint8_t* p = element(resolve, address, 1);
  return p ? *p : 0;
}

uint16_t guest_u16(AddressResolver resolve, uint32_t address) {
  const uint8_t* p = element(resolve, address, 2);
  return p ? load_be16(p) : 0;
}

uint32_t guest_u32(AddressResolver resolve, uint32_t address) {
  const uint8_t* p = element(resolve, address, 4);
  return p ? load_be32(p) : 0;
}

float guest_f32(AddressResolver resolve, uint32_t address) {
  return bits_to_f32(guest_u32(resolve, address));
}

double guest_f64(AddressResolver resolve, uint32_t address) {
  return words_to_f64(guest_u32(resolve, address), guest_u32(resolve, address + 4));
}

void put_guest_u32(AddressResolver resolve, uint32_t address, uint32_t value) {
  if (uint8_t* p = element(resolve, address, 4)) store_be32(p, value);
}

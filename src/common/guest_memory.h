// Emulated memory as the host lends it to us: one address at a time, through
// the host's resolver. Everything behind a guest address is untrusted.
#pragma once
#include <cstdint>
#include <cstddef>

// The host's routine: a 32-bit emulated address in, a host pointer to that
// byte out, or null when the address is not backed. Same convention as the
// exports (cdecl on x86).
extern "C" typedef void* (*AddressResolver)(uint32_t address);

// The one gate for block accesses: a host pointer to `length` bytes at
// `address`, or null unless the block does not wrap the 32-bit space, both
// ends and the first byte of every 4 KiB page inside it resolve, and each of
// them lies exactly as far from the first byte on the host as it does in
// emulated memory (contiguous as far as the host can tell, holes in a
// linear mapping included). One resolver call per page: a block of n bytes
// costs about n / 4096 + 2 calls. A length of 0 resolves the address alone.
void* resolve_range(AddressResolver resolver, uint32_t address, uint64_t length);

// Overflow-checked size arithmetic for sizes computed from guest values.
// Each returns false and leaves `out` alone when the result does not fit.
inline bool checked_mul(uint64_t a, uint64_t b, uint64_t& out) {
  if (a != 0 && b > UINT64_MAX / a) return false;
  out = a * b;
  return true;
}

inline bool checked_add(uint64_t a, uint64_t b, uint64_t& out) {
  if (b > UINT64_MAX - a) return false;
  out = a + b;
  return true;
}

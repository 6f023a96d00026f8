#include "common/guest_memory.h"

namespace {

// The step at which a host may back emulated memory piecemeal: a host that
// reserves one linear range and commits only parts of it gives a null for
// each page it left out, which the two ends of a block alone do not reveal.
constexpr uint64_t kPageSize = 0x1000;

// Whether `address` resolves to exactly `offset` bytes after `first`. The
// pointers are compared as integers: they may come from different host blocks.
bool resolves_at(AddressResolver resolver, uint32_t address, uintptr_t first, uint64_t offset) {
  void* p = resolver(address);
  if (!p) return false;
  const uintptr_t q = reinterpret_cast<uintptr_t>(p);
  return q >= first && q - first == uintptr_t(offset);
}

}  // namespace

void* resolve_range(AddressResolver resolver, uint32_t address, uint64_t length) {
  if (!resolver) return nullptr;
  uint64_t last = length == 0 ? 0 : length - 1;
  if (uint64_t(address) + last > UINT32_MAX) return nullptr;
  void* first = resolver(address);
  if (!first || last == 0) return first;
  if (last > uint64_t(PTRDIFF_MAX)) return nullptr;
  const uintptr_t base = reinterpret_cast<uintptr_t>(first);
  // Every page that begins inside the block, then the last byte.
  for (uint64_t page = (uint64_t(address) | (kPageSize - 1)) + 1; page < uint64_t(address) + last;
       page += kPageSize)
    if (!resolves_at(resolver, uint32_t(page), base, page - address)) return nullptr;
  if (!resolves_at(resolver, address + uint32_t(last), base, last)) return nullptr;
  return first;
}

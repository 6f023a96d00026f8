#include "common/guest_memory.h"

void* resolve_range(AddressResolver resolver, uint32_t address, uint64_t length) {
  if (!resolver) return nullptr;
  uint64_t last = length == 0 ? 0 : length - 1;
  if (uint64_t(address) + last > UINT32_MAX) return nullptr;
  void* first = resolver(address);
  if (!first || last == 0) return first;
  if (last > uint64_t(PTRDIFF_MAX)) return nullptr;
  void* end = resolver(address + uint32_t(last));
  if (!end) return nullptr;
  // Compare as integers: the two pointers may come from different host blocks.
  if (reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(first) != uintptr_t(last) ||
      reinterpret_cast<uintptr_t>(end) < reinterpret_cast<uintptr_t>(first))
    return nullptr;
  return first;
}

// The client arrays GL keeps pointers to. glVertexPointer and its kin hand GL
// a pointer into emulated memory that it reads only at later draws, so the
// draws are where the extent is known: glDrawArrays, glDrawElements and
// glArrayElement (and the client-array draw 0x9000) check every array GL has
// enabled against the emulated memory behind its pointer, and are skipped
// when one would reach past it or through null.
#pragma once
#include <cstddef>
#include <cstdint>
#include "common/guest_memory.h"

// A block of the library's own memory that GL may read (the host copies of
// the client-array draw).
struct HostBlock {
  const void* host;
  uint64_t bytes;
};

// True when GL may draw elements 0 to `last_element` from the current
// context's enabled client arrays: each array's pointer lies at the start of
// emulated memory that backs them all, or in one of the `own` blocks with
// room for them. False when an array cannot be accounted for, or GL's state
// cannot be read (between glBegin and glEnd after a change of arrays).
// `any_enabled` tells whether GL has any client array enabled.
bool client_arrays_allow(AddressResolver resolve, uint64_t last_element, const HostBlock* own = nullptr,
                         size_t own_count = 0, bool* any_enabled = nullptr);

// GL's client-array state of the current context changed (or may have).
void client_arrays_changed();

// Reads GL's client-array state now, while GL can still be asked: before a
// command that may open glBegin, where glArrayElement cannot.
void look_at_client_arrays();

// Forgets every kept pointer and snapshot, as at load. For the white-box
// tests, which start each from load state.
void forget_client_arrays();

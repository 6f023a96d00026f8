// Big-endian access to emulated memory. Guest pointers are byte pointers with
// no alignment promise, so every read goes through memcpy-free byte assembly.
#pragma once
#include <cstdint>
#include <cstring>

inline uint16_t load_be16(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

inline uint32_t load_be32(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

inline float bits_to_f32(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

inline float load_be_f32(const void* p) { return bits_to_f32(load_be32(p)); }

// A double travels as its high word followed by its low word.
inline double words_to_f64(uint32_t high, uint32_t low) {
  uint64_t bits = (uint64_t(high) << 32) | low;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

inline double load_be_f64(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return words_to_f64(load_be32(b), load_be32(b + 4));
}

inline void store_be32(void* p, uint32_t v) {
  uint8_t* b = static_cast<uint8_t*>(p);
  b[0] = uint8_t(v >> 24);
  b[1] = uint8_t(v >> 16);
  b[2] = uint8_t(v >> 8);
  b[3] = uint8_t(v);
}

// High word first, as a double travels.
inline void store_be_f64(void* p, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  uint8_t* b = static_cast<uint8_t*>(p);
  store_be32(b, uint32_t(bits >> 32));
  store_be32(b + 4, uint32_t(bits));
}

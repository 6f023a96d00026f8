// Building extension commands in emulated memory for the white-box tests.
#pragma once
#include <cstdint>
#include <vector>
#include "commands/command_view.h"
#include "common/protocol.h"
#include "test_host.h"

// A command view over `words` placed in emulated memory; its word count is
// the number of words, whatever the header says.
inline CommandView place_command(const std::vector<uint32_t>& words) {
  uint32_t address = th::guest().place_words(words);
  return CommandView{th::guest().host(address), uint32_t(words.size()), th::guest_resolve};
}

// One array descriptor of a client-array draw, as the command carries it.
struct ArrayWords {
  uint32_t enabled = 0, size = 0, type = 0, stride = 0, address = 0;
};

// A client-array draw command (0x9000) before it is placed.
struct DrawWords {
  uint32_t mode = 0x0004;  // GL_TRIANGLES
  uint32_t first = 0, count = 0, index_type = 0, index_address = 0;
  ArrayWords arrays[4];  // vertex, colour, texture unit 0, texture unit 1

  std::vector<uint32_t> words() const {
    std::vector<uint32_t> w = {th::header_word(kClientArrayDrawOpcode, 26), mode, first, count, index_type,
                               index_address};
    for (const ArrayWords& a : arrays) w.insert(w.end(), {a.enabled, a.size, a.type, a.stride, a.address});
    return w;
  }
};

// Arrays placed big-endian in emulated memory, tightly packed.
inline ArrayWords place_float_array(const std::vector<float>& values, uint32_t size) {
  uint32_t a = th::guest().alloc(uint32_t(values.size() * 4) + 4);
  for (size_t i = 0; i < values.size(); ++i) th::guest().put_f32(a + uint32_t(4 * i), values[i]);
  return ArrayWords{1, size, 0x1406, 4 * size, a};
}

inline ArrayWords place_double_array(const std::vector<double>& values, uint32_t size) {
  uint32_t a = th::guest().alloc(uint32_t(values.size() * 8) + 4);
  for (size_t i = 0; i < values.size(); ++i) th::guest().put_f64(a + uint32_t(8 * i), values[i]);
  return ArrayWords{1, size, 0x140A, 8 * size, a};
}

inline ArrayWords place_byte_array(const std::vector<uint8_t>& values, uint32_t size) {
  uint32_t a = th::guest().place_bytes(values.data(), values.size());
  return ArrayWords{1, size, 0x1401, size, a};
}

// Indices of 1, 2 or 4 bytes each, big-endian; gives the address.
inline uint32_t place_indices(const std::vector<uint32_t>& indices, uint32_t bytes) {
  uint32_t a = th::guest().alloc(uint32_t(indices.size() * bytes) + 4);
  for (size_t i = 0; i < indices.size(); ++i) {
    uint32_t at = a + uint32_t(i * bytes);
    if (bytes == 1) th::guest().put_u8(at, uint8_t(indices[i]));
    else if (bytes == 2) th::guest().put_u16(at, uint16_t(indices[i]));
    else th::guest().put_u32(at, indices[i]);
  }
  return a;
}

// W3D commands placed in emulated memory and seen as the decoder hands them
// to the processor, for white-box tests of the processor.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>
#include "commands/command_view.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "test_host.h"

namespace w3dt {

// A command of the given opcode with `args` as words 1 onwards; the header's
// word count is 1 + the argument count unless `words` says otherwise.
inline CommandView place_command(uint32_t opcode, const std::vector<uint32_t>& args,
                                 uint32_t words = 0) {
  std::vector<uint32_t> all;
  uint32_t count = words ? words : uint32_t(args.size() + 1);
  all.push_back(th::header_word(opcode, count));
  all.insert(all.end(), args.begin(), args.end());
  // The view may claim more words than the arguments give: pad, so every
  // claimed word lies in memory as the decoder guarantees.
  while (all.size() < count) all.push_back(0);
  uint32_t address = th::guest().place_words(all);
  return CommandView{th::guest().host(address), count, &th::guest_resolve};
}

// Values placed big-endian and packed in emulated memory; their address.
template <typename T>
uint32_t place_values(std::initializer_list<T> values) {
  th::Guest& g = th::guest();
  uint32_t a = g.alloc(uint32_t(values.size() * sizeof(T)));
  uint32_t at = a;
  for (T v : values) {
    if constexpr (sizeof(T) == 2) g.put_u16(at, v);
    else if constexpr (sizeof(T) == 4) g.put_f32(at, v);
    else g.put_f64(at, v);
    at += uint32_t(sizeof(T));
  }
  return a;
}
inline uint32_t place_u16s(std::initializer_list<uint16_t> v) { return place_values(v); }
inline uint32_t place_f32s(std::initializer_list<float> v) { return place_values(v); }
inline uint32_t place_f64s(std::initializer_list<double> v) { return place_values(v); }

// A view that only lends its resolver, for the helpers that take one.
inline CommandView resolver_view() { return CommandView{nullptr, 0, &th::guest_resolve}; }

// One 16-word vertex record.
struct Record {
  float x = 0, y = 0;
  double z = 0;
  float w = 1, u = 0, v = 0;
  float r = 0, g = 0, b = 0, a = 0;
};

inline void append_record(std::vector<uint32_t>& words, const Record& rec) {
  uint64_t zbits;
  static_assert(sizeof zbits == sizeof rec.z, "f64");
  __builtin_memcpy(&zbits, &rec.z, 8);
  const uint32_t record[16] = {th::fbits(rec.x), th::fbits(rec.y), uint32_t(zbits >> 32),
                               uint32_t(zbits), th::fbits(rec.w), th::fbits(rec.u),
                               th::fbits(rec.v), 0, th::fbits(rec.r), th::fbits(rec.g),
                               th::fbits(rec.b), th::fbits(rec.a), 0, 0, 0, 0};
  words.insert(words.end(), record, record + 16);
}

// An all-in-one triangle over the whole of a width x height picture, in one
// colour.
inline void covering_triangle(th::CommandWriter& w, float width, float height, float r, float g,
                              float b) {
  w.header(kW3dPrimitive, W3dPrimitive::kFirstRecord + W3dRecord::kWords * 3);
  w.word(GL_TRIANGLES).word(kW3dVertexColor).word(0).word(0).word(0).word(0).word(3);
  const float corners[3][2] = {{-1, -1}, {4 * width, -1}, {-1, 4 * height}};
  for (const auto& c : corners) {
    w.f32(c[0]).f32(c[1]).f64(0.0).f32(1).f32(0).f32(0).word(0);
    w.f32(r).f32(g).f32(b).f32(1).word(0).word(0).word(0).word(0);
  }
}

}  // namespace w3dt

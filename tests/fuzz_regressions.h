// Cases the fuzzer once failed, kept as fixtures: each runs again, and the
// known-good picture must come out right after it. A row is what the fuzzer
// prints for a failing case (fuzz::fixture_text), cut down to what matters.
#pragma once
#include <vector>
#include "fuzz_command_stream.h"

struct FuzzRegression {
  const char* name;
  fuzz::ContextKind kind;
  std::vector<fuzz::Block> blocks;
  std::vector<uint32_t> words;
  uint32_t length;
  bool swap;
  std::vector<uint32_t> read_back;
  uint32_t buffer = 0;
};

inline std::vector<fuzz::Case> fuzz_regressions() {
  // The last bytes of the main region: a guard page follows 0x3100000.
  static const FuzzRegression kRows[] = {
      // A matrix query whose 64 bytes ran past the end of backed memory.
      {"matrix query at the end of memory", fuzz::kLegacy, {}, {0x00680003, 0x0BA6, 0x030FFFFC}, 12, false, {}},
      // A vertex array of one element at the end of memory, drawn as eight
      // points, then a colour array GL kept enabled with no pointer at all.
      {"kept arrays read past the end of memory", fuzz::kLegacy, {{0x030FFFF8, {0, 0, 0, 0, 0, 0, 0, 0}}},
       {0x014F0005, 2, 0x1406, 0, 0x030FFFF8, 0x004A0002, 0x8074, 0x00420004, 0, 0, 8,
        0x004A0002, 0x8076, 0x00420004, 0, 0, 1},
       68, false, {}},
  };
  std::vector<fuzz::Case> cases;
  for (const FuzzRegression& row : kRows)
    cases.push_back(fuzz::Case{row.kind, row.blocks, row.words, row.length, row.swap, row.read_back, row.buffer});
  return cases;
}

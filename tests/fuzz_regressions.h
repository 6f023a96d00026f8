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
};

inline std::vector<fuzz::Case> fuzz_regressions() {
  static const FuzzRegression kRows[] = {
  };
  std::vector<fuzz::Case> cases;
  for (const FuzzRegression& row : kRows)
    cases.push_back(fuzz::Case{row.kind, row.blocks, row.words, row.length, row.swap, row.read_back});
  return cases;
}

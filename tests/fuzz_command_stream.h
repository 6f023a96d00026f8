// The command-stream fuzzer's pieces: seeded generation of bad buffers over
// every command family, the guest memory they point into, the known-good
// buffer that must still render after each of them, and the fixtures that
// keep a failing case as a regression test.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

// The kinds of context the fuzzer runs against (vl_create_context flags).
enum ContextKind : int { kLegacy, kCore, kOffscreenLegacy, kOffscreenCore, kContextKinds };
uint32_t create_flags(ContextKind kind);
const char* kind_name(ContextKind kind);
bool is_core(ContextKind kind);
bool is_offscreen(ContextKind kind);

// Bytes placed in guest memory before a case runs.
struct Block {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

// One case: the guest memory it sets up, the buffer (big-endian words) and
// the byte length handed to vl_execute (a truncation cuts it short), and,
// for a presentation, the nine words of a read-back target.
struct Case {
  ContextKind kind = kLegacy;
  std::vector<Block> blocks;
  std::vector<uint32_t> words;
  uint32_t length = 0;
  bool swap = false;
  std::vector<uint32_t> read_back;  // empty: swap without a read-back target
  uint32_t buffer = 0;              // where the buffer lies; 0: buffer_address()
};

// The case number `index` of the run with `seed` on `kind`: the same three
// numbers always give the same case.
Case generate(uint64_t seed, ContextKind kind, uint32_t index);

// The C++ text of a case as a fixture row (tests/fuzz_regressions.h).
std::string fixture_text(const Case& c, const std::string& name);

// The known-good buffer of a context of `width` x `height` pixels: resets the
// state it depends on, clears to blue, draws a red rectangle over the middle
// and reads the centre and a corner pixel (RGBA bytes in host order) into
// `pixels` (8 bytes).
std::vector<uint32_t> known_good_buffer(ContextKind kind, int width, int height, uint32_t pixels);
constexpr uint32_t kRed = 0xFF0000FF;   // RGBA as read
constexpr uint32_t kBlue = 0x0000FFFF;

// Guest addresses the cases use: data blocks at the edges of backed memory.
// A case may place its buffer elsewhere (Case::buffer).
uint32_t buffer_address();
uint32_t pixels_address();
// A block that a row hands GL as a feedback or selection buffer and then
// replaces by one the library refuses: after that, nothing may write to it.
uint32_t watched_address();
constexpr uint32_t kWatchedBytes = 256;

}  // namespace fuzz

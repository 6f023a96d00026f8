// The emulator's stand-in: big-endian emulated memory with its resolver, the
// emulator window, the library loaded through its exports, a command writer
// and the log reader. Shared by the tests, the demo and the benchmark.
#pragma once
#include <windows.h>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace th {

// ---------------------------------------------------------------------------
// Emulated memory: a 32-bit big-endian address space. Each backed region
// sits between tripwire pages (below), and those between no-access guard
// pages, so a stray host access is seen at once.
//   kMainBase .. +kMainSize     the general region (bump-allocated)
//   kSplitBase .. +2*kSplitSize two regions adjacent in emulated addresses but
//                               apart in host memory ("not contiguous")
//   kLinearBase .. +kLinearSize one linear host mapping, as an emulator that
//                               reserves its address space in one piece and
//                               commits only the backed parts: the page at
//                               kHoleBase inside it does not resolve, while
//                               the addresses on either side of it lie exactly
//                               as far apart on the host as in emulated memory
//   kTopBase .. 0xFFFFFFFF      the last page of the space
// Everything else, the page at 0 included, does not resolve.
constexpr uint32_t kMainBase = 0x00100000;
constexpr uint32_t kMainSize = 48u << 20;
constexpr uint32_t kSplitBase = 0x70000000;
constexpr uint32_t kSplitSize = 0x10000;
constexpr uint32_t kLinearBase = 0x60000000;
constexpr uint32_t kLinearSize = 0x40000;
constexpr uint32_t kHoleBase = kLinearBase + 0x20000;
constexpr uint32_t kHoleSize = 0x1000;
constexpr uint32_t kTopBase = 0xFFFFF000;

// Tripwires: host pages that the resolver does not back, one on either side
// of every region and the hole of the linear region. They are readable and
// writable, hold a known pattern and are guarded. Code of this process
// faults at its first touch, which ends the process with a line that names
// the tripwire; a touch from
// inside GL, which 64-bit Wine turns into a status that the GL call returns
// and nobody sees, leaves the page unguarded, and a write leaves the pattern
// changed. Empty when none was touched since the last call, otherwise which
// were; every tripwire is armed again either way.
std::string check_tripwires();

class Guest {
 public:
  Guest();
  uint8_t* host(uint32_t address) const;  // null where unbacked
  // Bump allocation in the main region, zero-filled; reset() starts over.
  uint32_t alloc(uint32_t bytes, uint32_t align = 8);
  void reset();
  // The first and one-past-last address of the main region's backed memory.
  uint32_t main_end() const { return kMainBase + kMainSize; }

  void put_u8(uint32_t a, uint8_t v);
  void put_u16(uint32_t a, uint16_t v);
  void put_u32(uint32_t a, uint32_t v);
  void put_f32(uint32_t a, float v);
  void put_f64(uint32_t a, double v);
  void put_bytes(uint32_t a, const void* data, size_t n);
  uint8_t u8(uint32_t a) const;
  uint16_t u16(uint32_t a) const;
  uint32_t u32(uint32_t a) const;
  float f32(uint32_t a) const;
  double f64(uint32_t a) const;
  // Places a block (big-endian words, a NUL-terminated text) and returns its address.
  uint32_t place_words(const std::vector<uint32_t>& words);
  uint32_t place_text(const std::string& text);
  uint32_t place_bytes(const void* data, size_t n);

 private:
  uint32_t next_;
};

Guest& guest();
// The AddressResolver the tests store in uni_resolve.
extern "C" void* guest_resolve(uint32_t address);
// Counts resolver calls, for tests that check how often memory is resolved.
extern uint64_t resolve_calls;
// The most calls that resolving one block of `bytes` takes: its two ends and
// the first byte of each 4 KiB page that begins inside it.
constexpr uint64_t block_resolve_calls(uint64_t bytes) { return 2 + (bytes + 0xFFF) / 0x1000; }

// ---------------------------------------------------------------------------
// The emulator window: a top-level window of class "AmigaPowah".
HWND create_emulator_window(int client_width = 640, int client_height = 480, bool visible = true);
void destroy_emulator_window(HWND window);
// Runs pending window messages of this thread.
void pump_messages();

// ---------------------------------------------------------------------------
// The library, loaded with LoadLibrary and reached through its ten exports.
struct HostArgs {
  uint32_t word[8];
};

// The argument blocks as the emulator fills them for each entry point.
HostArgs create_args(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
HostArgs context_args(uint32_t id);  // free and finish
HostArgs execute_args(uint32_t id, uint32_t address, uint32_t length);
HostArgs swap_args(uint32_t id, uint32_t read_back_target);
HostArgs move_args(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

struct Library {
  HMODULE module = nullptr;
  int(__cdecl* uni_init)() = nullptr;
  void** uni_resolve = nullptr;
  uint32_t(__cdecl* vl_protocol_version)() = nullptr;
  uint32_t(__cdecl* vl_create_context)(const HostArgs*) = nullptr;
  uint32_t(__cdecl* vl_free_context)(const HostArgs*) = nullptr;
  uint32_t(__cdecl* vl_execute)(const HostArgs*) = nullptr;
  uint32_t(__cdecl* vl_swap_buffers)(const HostArgs*) = nullptr;
  uint32_t(__cdecl* vl_finish_frame)(const HostArgs*) = nullptr;
  uint32_t(__cdecl* vl_move_window)(const HostArgs*) = nullptr;
  uint32_t(__cdecl* vl_log)(const HostArgs*) = nullptr;

  // Loads the DLL, fetches the exports and stores guest_resolve in uni_resolve.
  bool load(const std::string& path);
  // Frees every context created through create() that is still alive, then the DLL.
  void unload();

  uint32_t create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
  uint32_t free(uint32_t id);
  uint32_t execute(uint32_t id, uint32_t address, uint32_t length);
  uint32_t swap(uint32_t id, uint32_t read_back_target = 0);
  uint32_t finish(uint32_t id);
  uint32_t move(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
  uint32_t log(uint32_t text_address);

  std::vector<uint32_t> live;
};

// The DLL under test: --dll=PATH on the command line, else velloranng.dll
// beside the executable's dist folder as tools/test lays it out.
const std::string& dll_path();
void set_dll_path(const std::string& path);

// The emulator as an end-to-end test meets it: a fresh temporary current
// directory (so the log starts empty), emptied emulated memory, the emulator
// window and the library loaded (unless a white-box test drives its linked
// copy instead). close() frees what the test left and puts the old current
// directory back.
struct EmulatorSession {
  Library lib;
  HWND window = nullptr;
  bool loaded = false;

  void open(int client_width, int client_height, bool load_library = true);
  void close();

 private:
  std::string saved_dir_;
};

// ---------------------------------------------------------------------------
// Command buffers: big-endian words written into emulated memory.
// A command's header word: opcode in the upper 16 bits, word count in the lower.
uint32_t header_word(uint32_t opcode, uint32_t words);

class CommandWriter {
 public:
  // A header word: opcode in the upper 16 bits, word count in the lower.
  CommandWriter& header(uint32_t opcode, uint32_t words);
  CommandWriter& word(uint32_t w);
  CommandWriter& i32(int32_t v) { return word(uint32_t(v)); }
  CommandWriter& f32(float f);
  // A double as its high word, then its low word.
  CommandWriter& f64(double d);
  // A whole command: header with 1 + the argument words, then the words.
  CommandWriter& cmd(uint32_t opcode, std::initializer_list<uint32_t> args = {});
  CommandWriter& words(const std::vector<uint32_t>& ws);

  const std::vector<uint32_t>& data() const { return words_; }
  uint32_t length() const { return uint32_t(words_.size() * 4); }
  // Places the buffer in emulated memory (fresh allocation) and returns its address.
  uint32_t place() const;
  void clear() { words_.clear(); }

 private:
  std::vector<uint32_t> words_;
};

uint32_t fbits(float f);

// ---------------------------------------------------------------------------
// The log: "VelloranNGLog.txt" in the current directory.
std::vector<std::string> log_lines();
bool log_exists();
bool log_contains(const std::string& line);

// ---------------------------------------------------------------------------
// Each test runs in a fresh temporary current directory.
std::string make_temp_dir();
std::string current_dir();

// Pixels of the current GL context's read buffer, RGBA bytes, rows bottom-up.
std::vector<uint8_t> read_pixels(int x, int y, int width, int height);
uint32_t read_pixel_rgba(int x, int y);  // 0xRRGGBBAA

}  // namespace th

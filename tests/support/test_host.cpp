/*
 * Provides the emulated guest memory and the host side of the end-to-end tests. Guest maps
 * big-endian guest addresses onto separately reserved host blocks, each fenced by guard-page
 * tripwires that end the process when touched and that check_tripwires reports afterwards. Library
 * loads the DLL, points its resolver at guest_resolve and wraps each vl_ export around an argument
 * block from the *_args helpers, remembering created contexts so unload can free them.
 * EmulatorSession ties a fresh current directory, a guest reset, the emulator window and the
 * library together.
 */
#include "test_host.h"

#include <GL/gl.h>

#include "common/protocol.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace th {

namespace {

constexpr uint32_t kPage = 0x1000;
constexpr uint8_t kTripwireByte = 0xD7;

// A guarded page filled with the tripwire byte, and the text that names it in reports.
struct Tripwire {
  uint8_t* page;
  std::string where;
};

std::vector<Tripwire>& tripwires() {
  static std::vector<Tripwire> list;
  return list;
}

// The fill is written while the page is plainly writable; the guard flag added after it is cleared
// by the system on the first access, which check_tripwires looks for.
void arm(uint8_t* page) {
  DWORD old;
  VirtualProtect(page, kPage, PAGE_READWRITE, &old);
  std::memset(page, kTripwireByte, kPage);
  VirtualProtect(page, kPage, PAGE_READWRITE | PAGE_GUARD, &old);
}

// Our own code touched a tripwire: say which and end the process at once
// (left unhandled, the exception would start the debugger and hang the run).
// Added last, so that other handlers (the fuzzer's report) run first.
LONG CALLBACK tripwire_touched(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* r = info->ExceptionRecord;
  if (r->ExceptionCode != STATUS_GUARD_PAGE_VIOLATION || r->NumberParameters < 2)
    return EXCEPTION_CONTINUE_SEARCH;
  // For a guard page violation the second parameter is the data address accessed, not the faulting
  // instruction.
  const auto* at = reinterpret_cast<const uint8_t*>(r->ExceptionInformation[1]);
  for (const Tripwire& t : tripwires())
    if (at >= t.page && at < t.page + kPage) {
      std::fprintf(stderr, "\ntripwire: %s touched at %p (code at %p)\n", t.where.c_str(),
                   static_cast<const void*>(at), r->ExceptionAddress);
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  // An address outside every tripwire is not ours, so the search goes on to other handlers.
  return EXCEPTION_CONTINUE_SEARCH;
}

void add_tripwire(uint8_t* page, const std::string& where) {
  // The handler is installed once, with the first tripwire.
  if (tripwires().empty()) AddVectoredExceptionHandler(0, &tripwire_touched);
  arm(page);
  tripwires().push_back(Tripwire{page, where});
}

// A block of host memory with a tripwire, then a no-access page, on either side.
uint8_t* guarded_block(uint32_t size, const char* name) {
  // With size 0x2000 as an example: no-access page at 0, tripwire at 0x1000, the block from 0x2000
  // to 0x4000, tripwire at 0x4000, no-access page at 0x5000, 0x6000 bytes in all.
  uint8_t* base = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, size + 4 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!base) {
    std::fprintf(stderr, "cannot reserve emulated memory\n");
    std::abort();
  }
  DWORD old;
  VirtualProtect(base, kPage, PAGE_NOACCESS, &old);
  VirtualProtect(base + 3 * kPage + size, kPage, PAGE_NOACCESS, &old);
  add_tripwire(base + kPage, std::string("the page before ") + name);
  add_tripwire(base + 2 * kPage + size, std::string("the page after ") + name);
  return base + 2 * kPage;
}

uint8_t* g_main = nullptr;
uint8_t* g_split[2] = {nullptr, nullptr};
uint8_t* g_linear = nullptr;
uint8_t* g_top = nullptr;

// Subtracting first keeps the range test from overflowing near the top of the 32-bit space.
bool in_hole(uint32_t a) { return a >= kHoleBase && a - kHoleBase < kHoleSize; }

}  // namespace

uint64_t resolve_calls = 0;

// Each region gets its own guarded host block, so a guest range run past a region's end meets a
// tripwire rather than the next region.
Guest::Guest() : next_(kMainBase) {
  g_main = guarded_block(kMainSize, "the main region");
  g_split[0] = guarded_block(kSplitSize, "the first split region");
  g_split[1] = guarded_block(kSplitSize, "the second split region");
  g_linear = guarded_block(kLinearSize, "the linear region");
  static_assert(kHoleSize == kPage, "the hole is one tripwire page");
  // The hole has no block of its own: its page inside the linear block is armed as a tripwire, and
  // host() maps its addresses to null.
  add_tripwire(g_linear + (kHoleBase - kLinearBase), "the hole of the linear region");
  g_top = guarded_block(kPage, "the last page");
}

uint8_t* Guest::host(uint32_t a) const {
  if (a >= kMainBase && a - kMainBase < kMainSize) return g_main + (a - kMainBase);
  // The two split halves are contiguous as guest addresses but not on the host: off = kSplitSize +
  // 8 gives g_split[1] + 8, so host pointers walked across the boundary hit a tripwire.
  if (a >= kSplitBase && a - kSplitBase < 2 * kSplitSize) {
    uint32_t off = a - kSplitBase;
    return g_split[off / kSplitSize] + off % kSplitSize;
  }
  if (a >= kLinearBase && a - kLinearBase < kLinearSize && !in_hole(a)) return g_linear + (a - kLinearBase);
  if (a >= kTopBase) return g_top + (a - kTopBase);
  return nullptr;
}

std::string check_tripwires() {
  // Make sure the memory exists before looking at it.
  guest();
  std::string found;
  for (const Tripwire& t : tripwires()) {
    MEMORY_BASIC_INFORMATION info = {};
    VirtualQuery(t.page, &info, sizeof info);
    // A missing guard flag means the page was accessed since it was last armed, even when the
    // handler never ran.
    const bool touched = (info.Protect & PAGE_GUARD) == 0;
    DWORD old;
    // The guard comes off before the bytes are read, so this check does not trip the page itself.
    VirtualProtect(t.page, kPage, PAGE_READWRITE, &old);
    bool written = false;
    for (uint32_t i = 0; i < kPage && !written; ++i) written = t.page[i] != kTripwireByte;
    if (touched || written) {
      if (!found.empty()) found += "; ";
      found += t.where + (written ? " was written" : " was touched");
    }
    // Every page is re-armed, so each report covers only accesses since the previous check.
    arm(t.page);
  }
  return found;
}

uint32_t Guest::alloc(uint32_t bytes, uint32_t align) {
  // Rounds next_ up with a mask, so align must be a power of two: next_ at base + 5 with align 4
  // gives base + 8.
  uint32_t a = (next_ + align - 1) & ~(align - 1);
  // A block that would end past the main region restarts at its base and may overwrite earlier
  // allocations.
  if (uint64_t(a) + bytes > uint64_t(kMainBase) + kMainSize) {
    // Tests allocate freely; wrap around rather than fail a long test.
    a = kMainBase;
  }
  next_ = a + bytes;
  // Each allocation starts zeroed, whatever a wrapped-over allocation left there.
  std::memset(host(a), 0, bytes);
  return a;
}

void Guest::reset() {
  next_ = kMainBase;
  std::memset(g_main, 0, kMainSize);
  std::memset(g_split[0], 0, kSplitSize);
  std::memset(g_split[1], 0, kSplitSize);
  // The hole's page is skipped: it holds the tripwire fill under a guard, and writing it would end
  // the process.
  std::memset(g_linear, 0, kHoleBase - kLinearBase);
  std::memset(g_linear + (kHoleBase - kLinearBase) + kHoleSize, 0,
              kLinearSize - (kHoleBase - kLinearBase) - kHoleSize);
  std::memset(g_top, 0, kPage);
}

void Guest::put_u8(uint32_t a, uint8_t v) { *host(a) = v; }
// Guest memory is big-endian: put_u16(a, 0x1234) stores 0x12 at a and 0x34 at a + 1.
void Guest::put_u16(uint32_t a, uint16_t v) {
  put_u8(a, uint8_t(v >> 8));
  put_u8(a + 1, uint8_t(v));
}
void Guest::put_u32(uint32_t a, uint32_t v) {
  put_u16(a, uint16_t(v >> 16));
  put_u16(a + 2, uint16_t(v));
}
void Guest::put_f32(uint32_t a, float v) { put_u32(a, fbits(v)); }
void Guest::put_f64(uint32_t a, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  put_u32(a, uint32_t(bits >> 32));
  put_u32(a + 4, uint32_t(bits));
}
// Byte by byte through host(), so a run may cross from one split half into the other.
void Guest::put_bytes(uint32_t a, const void* data, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) put_u8(a + uint32_t(i), b[i]);
}
uint8_t Guest::u8(uint32_t a) const { return *host(a); }
uint16_t Guest::u16(uint32_t a) const { return uint16_t((u8(a) << 8) | u8(a + 1)); }
uint32_t Guest::u32(uint32_t a) const { return (uint32_t(u16(a)) << 16) | u16(a + 2); }
float Guest::f32(uint32_t a) const {
  uint32_t bits = u32(a);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
double Guest::f64(uint32_t a) const {
  uint64_t bits = (uint64_t(u32(a)) << 32) | u32(a + 4);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
uint32_t Guest::place_words(const std::vector<uint32_t>& words) {
  // Four zeroed bytes past the words are reserved too, so the words are followed by a zero word.
  uint32_t a = alloc(uint32_t(words.size() * 4) + 4);
  for (size_t i = 0; i < words.size(); ++i) put_u32(a + uint32_t(4 * i), words[i]);
  return a;
}
uint32_t Guest::place_text(const std::string& text) {
  // The terminating zero is counted and copied.
  uint32_t a = alloc(uint32_t(text.size()) + 1);
  put_bytes(a, text.c_str(), text.size() + 1);
  return a;
}
uint32_t Guest::place_bytes(const void* data, size_t n) {
  uint32_t a = alloc(uint32_t(n) + 4);
  put_bytes(a, data, n);
  return a;
}

Guest& guest() {
  // Created on first use, so the guarded regions and the handler exist only once a test asks for
  // guest memory.
  static Guest g;
  return g;
}

extern "C" void* guest_resolve(uint32_t address) {
  ++resolve_calls;
  return guest().host(address);
}

// ---------------------------------------------------------------------------

static LRESULT CALLBACK emulator_window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

HWND create_emulator_window(int client_width, int client_height, bool visible) {
  static bool registered = false;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = emulator_window_proc;
    wc.hInstance = instance;
    wc.lpszClassName = "AmigaPowah";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    registered = true;
  }
  RECT r = {0, 0, client_width, client_height};
  DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // Grows the rectangle by frame and caption so that the client area, not the whole window, has
  // the requested size.
  AdjustWindowRect(&r, style, FALSE);
  HWND w = CreateWindowExA(0, "AmigaPowah", "emulator", style, 0, 0, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, instance, nullptr);
  if (w && visible) ShowWindow(w, SW_SHOWNOACTIVATE);
  // Handles the messages that creation queued before the caller uses the window.
  pump_messages();
  return w;
}

void destroy_emulator_window(HWND window) {
  if (window) DestroyWindow(window);
  pump_messages();
}

void pump_messages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// ---------------------------------------------------------------------------

template <typename F>
static bool fetch(HMODULE m, const char* name, F& out) {
  // The cast goes through void* to turn the FARPROC into the exact pointer type of the field.
  out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  return out != nullptr;
}

bool Library::load(const std::string& path) {
  module = LoadLibraryA(path.c_str());
  if (!module) return false;
  bool ok = fetch(module, "uni_init", uni_init) && fetch(module, "uni_resolve", uni_resolve) &&
            fetch(module, "vl_protocol_version", vl_protocol_version) &&
            fetch(module, "vl_create_context", vl_create_context) &&
            fetch(module, "vl_free_context", vl_free_context) &&
            fetch(module, "vl_execute", vl_execute) &&
            fetch(module, "vl_swap_buffers", vl_swap_buffers) &&
            fetch(module, "vl_finish_frame", vl_finish_frame) &&
            fetch(module, "vl_move_window", vl_move_window) && fetch(module, "vl_log", vl_log);
  if (!ok) return false;
  *uni_resolve = reinterpret_cast<void*>(&guest_resolve);
  return true;
}

void Library::unload() {
  if (!module) return;
  // Contexts the test left open are freed before the DLL goes away.
  for (uint32_t id : live) {
    HostArgs a = context_args(id);
    vl_free_context(&a);
  }
  live.clear();
  // Messages for windows the library destroyed are dispatched while its code is still loaded.
  pump_messages();
  FreeLibrary(module);
  module = nullptr;
}

namespace {

// Create and move share their layout: the rectangle in words 0 to 3, then
// the create flags or the context.
HostArgs rectangle_args(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t word4) {
  HostArgs a = {};
  a.word[0] = uint32_t(x);
  a.word[1] = uint32_t(y);
  a.word[2] = uint32_t(width);
  a.word[3] = uint32_t(height);
  a.word[4] = word4;
  return a;
}

}  // namespace

HostArgs create_args(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  return rectangle_args(x, y, width, height, flags);
}

HostArgs context_args(uint32_t id) {
  HostArgs a = {};
  a.word[0] = id;
  return a;
}

HostArgs execute_args(uint32_t id, uint32_t address, uint32_t length) {
  HostArgs a = {};
  // Execute puts the length first and the id second; the buffer address goes in word 7, where swap
  // puts its read-back target and log its text.
  a.word[0] = length;
  a.word[1] = id;
  a.word[7] = address;
  return a;
}

HostArgs swap_args(uint32_t id, uint32_t read_back_target) {
  HostArgs a = context_args(id);
  a.word[7] = read_back_target;
  return a;
}

HostArgs move_args(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  return rectangle_args(x, y, width, height, id);
}

uint32_t Library::create(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  HostArgs a = create_args(x, y, width, height, flags);
  uint32_t id = vl_create_context(&a);
  // Zero means creation failed; only real ids are remembered for unload.
  if (id) live.push_back(id);
  pump_messages();
  return id;
}

uint32_t Library::free(uint32_t id) {
  HostArgs a = context_args(id);
  // The id is forgotten before the call, so unload never frees it a second time, whatever the call
  // returns.
  for (size_t i = 0; i < live.size(); ++i)
    if (live[i] == id) {
      live.erase(live.begin() + long(i));
      break;
    }
  return vl_free_context(&a);
}

uint32_t Library::execute(uint32_t id, uint32_t address, uint32_t length) {
  HostArgs a = execute_args(id, address, length);
  return vl_execute(&a);
}

uint32_t Library::swap(uint32_t id, uint32_t read_back_target) {
  HostArgs a = swap_args(id, read_back_target);
  return vl_swap_buffers(&a);
}

uint32_t Library::finish(uint32_t id) {
  HostArgs a = context_args(id);
  return vl_finish_frame(&a);
}

uint32_t Library::move(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  HostArgs a = move_args(id, x, y, width, height);
  return vl_move_window(&a);
}

uint32_t Library::log(uint32_t text_address) {
  HostArgs a = {};
  a.word[7] = text_address;
  return vl_log(&a);
}

static std::string& dll_path_storage() {
  static std::string path;
  return path;
}

const std::string& dll_path() { return dll_path_storage(); }
void set_dll_path(const std::string& path) { dll_path_storage() = path; }

void EmulatorSession::open(int client_width, int client_height, bool load_library) {
  // The log file is looked for in the current directory, so each session works in a new empty
  // directory and close restores the old one.
  saved_dir_ = current_dir();
  SetCurrentDirectoryA(make_temp_dir().c_str());
  guest().reset();
  window = create_emulator_window(client_width, client_height);
  // With load_library false nothing is loaded and loaded stays false, as the white-box fixture
  // asks.
  loaded = load_library && lib.load(dll_path());
}

void EmulatorSession::close() {
  // The library's contexts are freed before the emulator window is destroyed.
  lib.unload();
  destroy_emulator_window(window);
  window = nullptr;
  SetCurrentDirectoryA(saved_dir_.c_str());
}

// ---------------------------------------------------------------------------

uint32_t fbits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

// Word counts past 16 bits are cut, so a test can write a header that lies.
uint32_t header_word(uint32_t opcode, uint32_t words) {
  // For example words 0x10005 becomes 5.
  return command_header(uint16_t(opcode), uint16_t(words));
}

CommandWriter& CommandWriter::header(uint32_t opcode, uint32_t words) {
  words_.push_back(header_word(opcode, words));
  return *this;
}
CommandWriter& CommandWriter::word(uint32_t w) {
  words_.push_back(w);
  return *this;
}
CommandWriter& CommandWriter::f32(float f) { return word(fbits(f)); }
CommandWriter& CommandWriter::f64(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  word(uint32_t(bits >> 32));
  return word(uint32_t(bits));
}
CommandWriter& CommandWriter::cmd(uint32_t opcode, std::initializer_list<uint32_t> args) {
  // The count includes the header word: cmd(op, {a, b}) writes a header saying 3, then a and b.
  header(opcode, uint32_t(args.size() + 1));
  for (uint32_t w : args) word(w);
  return *this;
}
CommandWriter& CommandWriter::words(const std::vector<uint32_t>& ws) {
  words_.insert(words_.end(), ws.begin(), ws.end());
  return *this;
}
// Placed through place_words, so the buffer ends with a zero word.
uint32_t CommandWriter::place() const { return guest().place_words(words_); }

// ---------------------------------------------------------------------------

std::vector<std::string> log_lines() {
  std::vector<std::string> lines;
  std::ifstream in("VelloranNGLog.txt");
  std::string line;
  while (std::getline(in, line)) {
    // A trailing carriage return is dropped so CRLF lines compare equal to plain text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool log_exists() { return GetFileAttributesA("VelloranNGLog.txt") != INVALID_FILE_ATTRIBUTES; }

bool log_contains(const std::string& line) {
  for (const std::string& l : log_lines())
    if (l == line) return true;
  return false;
}

std::string make_temp_dir() {
  static unsigned counter = 0;
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  for (;;) {
    char name[MAX_PATH];
    // The name is built from the process id and a counter; a name that already exists moves on to
    // the next number.
    std::snprintf(name, sizeof name, "%svl-test-%lu-%u", base, GetCurrentProcessId(), ++counter);
    if (CreateDirectoryA(name, nullptr)) return name;
    // Any other failure falls back to the temp directory itself.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return base;
  }
}

std::string current_dir() {
  char buf[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, buf);
  return buf;
}

std::vector<uint8_t> read_pixels(int x, int y, int width, int height) {
  std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
  // Reads from the current GL context, rows counted from the bottom as GL does; alignment 1 packs
  // rows with no padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

uint32_t read_pixel_rgba(int x, int y) {
  std::vector<uint8_t> p = read_pixels(x, y, 1, 1);
  // Red lands in the top byte: bytes 0x11, 0x22, 0x33, 0x44 give 0x11223344.
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

}  // namespace th

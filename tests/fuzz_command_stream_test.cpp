// The command-stream fuzzer: seeded random and mutated buffers over every
// command family (the GL 1.1 pass-through, W3D, the extension commands),
// truncated, with huge counts and with pointers at the edges of backed
// memory, run through the library's exports against legacy, core and
// offscreen contexts; some are presented, with random read-back targets on
// offscreen contexts. Emulated memory lies between no-access guard pages, so
// a stray access ends the process, after the failing case has been printed
// as a fixture; between those and the backed memory, and in the hole of a
// linear mapping, lie tripwire pages, which see what GL itself touches
// (64-bit Wine hides a fault inside GL). After every bad buffer no tripwire
// may have been touched and a known-good buffer must still render the right
// pixels. Some commands come from rows of known hazards
// (fuzz_command_stream.cpp, edge_rows). Failures found are kept in fuzz_regressions.h and run
// again by the second test.
//
// VELLORAN_FUZZ_SEED and VELLORAN_FUZZ_CASES (cases per context kind)
// replace the defaults; the seed and counts are printed either way. A case
// that runs longer than VELLORAN_FUZZ_CASE_SECONDS (0: no limit) is printed
// as a fixture and ends the process: a hang inside GL names its case.
#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include "fuzz_command_stream.h"
#include "fuzz_regressions.h"
#include "test_host.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr uint64_t kDefaultSeed = 0x5EEDF00DCAFEull;
// Cases per context kind: code runs several times slower under the 32-bit
// emulation, and CI gives each architecture about two minutes for this.
constexpr uint32_t kDefaultCases = sizeof(void*) == 8 ? 6000 : 1500;

// Far above what any case takes, even emulated, and far below the suite's
// time limit.
constexpr uint64_t kDefaultCaseSeconds = 120;

constexpr uint8_t kWatchedFill = 0xA5;

// The case being run, for the fault handler and the watchdog; the watchdog
// reads it from its own thread under the lock.
std::mutex running_lock;
const fuzz::Case* running_case = nullptr;
std::string running_name;
std::chrono::steady_clock::time_point running_since;

// Prints the case that was running when the process faulted, as a fixture,
// before the fault takes the process down.
LONG CALLBACK report_fault(EXCEPTION_POINTERS* info) {
  DWORD code = info->ExceptionRecord->ExceptionCode;
  if (running_case && (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_ILLEGAL_INSTRUCTION ||
                       code == EXCEPTION_STACK_OVERFLOW || code == EXCEPTION_INT_DIVIDE_BY_ZERO ||
                       code == STATUS_GUARD_PAGE_VIOLATION)) {
    const fuzz::Case* c = running_case;
    running_case = nullptr;
    std::fprintf(stderr, "\nfuzz: fault 0x%lX at %p in %s; the case as a fixture:\n%s\n", code,
                 info->ExceptionRecord->ExceptionAddress, running_name.c_str(),
                 fuzz::fixture_text(*c, running_name).c_str());
    std::fflush(stderr);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

uint64_t setting(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 0) : otherwise;
}

void start_case(const fuzz::Case* c, const std::string& name) {
  std::lock_guard<std::mutex> hold(running_lock);
  running_case = c;
  running_name = name;
  running_since = std::chrono::steady_clock::now();
}

void end_case() {
  std::lock_guard<std::mutex> hold(running_lock);
  running_case = nullptr;
}

// Ends the process when one case has run for `limit`, after printing it: a
// call stuck inside GL cannot be interrupted, and without this the process
// would only be killed at the suite's time limit, with nothing said.
class Watchdog {
 public:
  void start(std::chrono::seconds limit) {
    if (limit.count() > 0) thread_ = std::thread([this, limit] { watch(limit); });
  }
  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void watch(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, std::chrono::seconds(1), [this] { return stopping_; })) {
      std::lock_guard<std::mutex> running(running_lock);
      if (!running_case || std::chrono::steady_clock::now() - running_since < limit) continue;
      std::fprintf(stderr, "\n%s\nfuzz: %s still running after %lld s; the process ends here (the case above)\n",
                   fuzz::fixture_text(*running_case, running_name).c_str(), running_name.c_str(),
                   static_cast<long long>(limit.count()));
      std::fflush(stderr);
      std::fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }

  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

}  // namespace

class FuzzCommandStream : public ::testing::Test {
 protected:
  // One session for the whole suite: the contexts live from case to case.
  static void SetUpTestSuite() {
    session_.open(kWidth, kHeight);
    if (!session_.loaded) return;
    for (int k = 0; k < fuzz::kContextKinds; ++k)
      contexts_[k] = lib.create(0, 0, kWidth, kHeight, fuzz::create_flags(fuzz::ContextKind(k)));
    handler_ = AddVectoredExceptionHandler(1, &report_fault);
    watchdog_.start(std::chrono::seconds(setting("VELLORAN_FUZZ_CASE_SECONDS", kDefaultCaseSeconds)));
  }

  static void TearDownTestSuite() {
    watchdog_.stop();
    if (handler_) RemoveVectoredExceptionHandler(handler_);
    session_.close();
  }

  void SetUp() override {
    ASSERT_TRUE(session_.loaded) << "cannot load " << th::dll_path();
    for (int k = 0; k < fuzz::kContextKinds; ++k)
      ASSERT_NE(contexts_[k], 0u) << "no " << fuzz::kind_name(fuzz::ContextKind(k)) << " context";
  }

  // Runs one case, then the known-good buffer; empty when the known-good
  // picture came out right, else what went wrong.
  static std::string run_case(const fuzz::Case& c, const std::string& name) {
    th::Guest& g = th::guest();
    uint32_t id = contexts_[c.kind];
    uint8_t* watched = g.host(fuzz::watched_address());
    std::memset(watched, kWatchedFill, fuzz::kWatchedBytes);
    // Byte by byte: a block may straddle regions that are apart in the host.
    for (const fuzz::Block& b : c.blocks)
      for (size_t i = 0; i < b.bytes.size(); ++i) g.put_u8(b.address + uint32_t(i), b.bytes[i]);
    const uint32_t buffer = fuzz::buffer_address();
    const uint32_t placed = c.buffer ? c.buffer : buffer;
    // Words that fall into unbacked memory are left out, as the guest would.
    for (size_t i = 0; i < c.words.size(); ++i)
      for (uint32_t k = 0; k < 4; ++k)
        if (g.host(placed + uint32_t(4 * i) + k)) g.put_u8(placed + uint32_t(4 * i) + k, uint8_t(c.words[i] >> (24 - 8 * k)));
    start_case(&c, name);
    lib.execute(id, placed, c.length);
    if (c.swap) {
      uint32_t target = 0;
      if (!c.read_back.empty()) {
        target = fuzz::pixels_address() + 0x10000;
        for (size_t i = 0; i < c.read_back.size(); ++i) g.put_u32(target + uint32_t(4 * i), c.read_back[i]);
      }
      lib.swap(id, target);
      lib.finish(id);
    }

    uint32_t pixels = fuzz::pixels_address();
    std::vector<uint32_t> good = fuzz::known_good_buffer(c.kind, kWidth, kHeight, pixels);
    uint32_t good_address = buffer + 0x40000;
    for (size_t i = 0; i < good.size(); ++i) g.put_u32(good_address + uint32_t(4 * i), good[i]);
    std::memset(g.host(pixels), 0xEE, 8);
    lib.execute(id, good_address, uint32_t(good.size() * 4));
    end_case();
    // GL's own accesses past what it was given: 64-bit Wine swallows the
    // fault, the tripwire keeps the trace.
    const std::string tripwires = th::check_tripwires();
    if (!tripwires.empty()) return name + ": " + tripwires;
    const bool watched_written =
        std::any_of(watched, watched + fuzz::kWatchedBytes, [](uint8_t b) { return b != kWatchedFill; });
    if (!fuzz::is_core(c.kind)) take_watched_block_from_gl(watched);
    if (watched_written) return name + ": GL wrote to a feedback or selection buffer it had been taken";
    uint32_t centre = g.u32(pixels), corner = g.u32(pixels + 4);
    if (centre == fuzz::kRed && corner == fuzz::kBlue) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%s: after it the known-good picture has centre %08X and corner %08X",
                  name.c_str(), unsigned(centre), unsigned(corner));
    return text;
  }

  // GL keeps a feedback or selection buffer from case to case. A case cut
  // short after handing GL the watched block leaves it there, rightly, and a
  // later case would fill it: the test takes it back after every case (the
  // known-good buffer has left feedback and selection mode).
  static void take_watched_block_from_gl(const uint8_t* watched) {
    static GLfloat no_feedback[1];
    static GLuint no_selection[1];
    auto holds_watched = [watched](GLenum pname) {
      GLvoid* held = nullptr;
      glGetPointerv(pname, &held);
      return held >= watched && held < watched + fuzz::kWatchedBytes;
    };
    if (holds_watched(GL_FEEDBACK_BUFFER_POINTER)) glFeedbackBuffer(0, GL_2D, no_feedback);
    if (holds_watched(GL_SELECTION_BUFFER_POINTER)) glSelectBuffer(0, no_selection);
  }

  static inline th::EmulatorSession session_;
  static inline th::Library& lib = session_.lib;
  static inline uint32_t contexts_[fuzz::kContextKinds] = {};

 private:
  static inline void* handler_ = nullptr;
  static inline Watchdog watchdog_;
};

TEST_F(FuzzCommandStream, RandomAndMutatedBuffersLeaveTheLibraryDrawing) {
  uint64_t seed = setting("VELLORAN_FUZZ_SEED", kDefaultSeed);
  uint32_t cases = uint32_t(setting("VELLORAN_FUZZ_CASES", kDefaultCases));
  std::printf("fuzz (%s): seed 0x%llX, %u cases on each of %d context kinds\n", VL_ARCH_NAME,
              static_cast<unsigned long long>(seed), unsigned(cases), int(fuzz::kContextKinds));
  std::fflush(stdout);
  // VELLORAN_FUZZ_VERBOSE prints every case before it runs: a fault inside
  // the GL driver's own code may end the process before any handler here.
  bool verbose = setting("VELLORAN_FUZZ_VERBOSE", 0) != 0;
  int failures = 0;
  for (int k = 0; k < fuzz::kContextKinds; ++k) {
    auto kind = fuzz::ContextKind(k);
    auto start = std::chrono::steady_clock::now();
    // Every case starts from the known-good picture.
    EXPECT_EQ(run_case(fuzz::Case{kind, {}, {}, 0, false, {}}, "start"), "") << fuzz::kind_name(kind);
    for (uint32_t i = 0; i < cases; ++i) {
      fuzz::Case c = fuzz::generate(seed, kind, i);
      std::string name = std::string(fuzz::kind_name(kind)) + " case " + std::to_string(i);
      if (verbose) {
        std::fprintf(stderr, "%s", fuzz::fixture_text(c, name).c_str());
        std::fflush(stderr);
      }
      std::string failure = run_case(c, name);
      if (failure.empty()) continue;
      ADD_FAILURE() << failure << " (seed 0x" << std::hex << seed << ")\n" << fuzz::fixture_text(c, name);
      std::ofstream("fuzz_failures.txt", std::ios::app) << fuzz::fixture_text(c, name);
      if (++failures >= 5) return;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fuzz (%s): %u %s cases in %.1f s\n", VL_ARCH_NAME, unsigned(cases), fuzz::kind_name(kind), seconds);
    std::fflush(stdout);
  }
}

TEST_F(FuzzCommandStream, FailuresFoundBeforeStayFixed) {
  for (const fuzz::Case& c : fuzz_regressions()) {
    EXPECT_EQ(run_case(c, "regression"), "") << fuzz::fixture_text(c, "regression");
  }
}

#include "library_host.h"
#include <cstdio>
#include <windows.h>
#include "common/gl.h"
#include "bench.h"
#include "host/exports.h"

namespace bench {

namespace {

// Takes GL's allocator where an emulator that has run for a while has it.
// Mesa allocates the storage of every upload with malloc; glibc serves large
// blocks with fresh mappings, paid for in page faults at every upload, until
// a large block has been freed once, after which it keeps blocks up to that
// size in its heap. Without this step, which side of that line a figure
// lands on depends on which groups ran before it, and the page faults swamp
// both sides of its ratio.
void warm_up_gl_allocator() {
  auto gen = gl_entry_point_as<PFNGLGENBUFFERSPROC>("glGenBuffers");
  auto bind = gl_entry_point_as<PFNGLBINDBUFFERPROC>("glBindBuffer");
  auto data = gl_entry_point_as<PFNGLBUFFERDATAPROC>("glBufferData");
  auto del = gl_entry_point_as<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  if (!gen || !bind || !data || !del) return;
  GLint bound = 0;
  glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &bound);
  GLuint buffer = 0;
  gen(1, &buffer);
  bind(GL_COPY_WRITE_BUFFER, buffer);
  data(GL_COPY_WRITE_BUFFER, 16 << 20, nullptr, GL_STREAM_DRAW);
  data(GL_COPY_WRITE_BUFFER, 0, nullptr, GL_STREAM_DRAW);
  bind(GL_COPY_WRITE_BUFFER, GLuint(bound));
  del(1, &buffer);
  glFinish();
}

bool entered = false;

}  // namespace

void enter_library_host() {
  if (entered) return;
  entered = true;
  // The log goes to the current directory: keep it out of the caller's.
  SetCurrentDirectoryA(th::make_temp_dir().c_str());
  th::create_emulator_window(640, 480);
  uni_resolve = &th::guest_resolve;
}

uint32_t create_context(int32_t width, int32_t height, uint32_t flags) {
  HostArgs a = {};
  a.word[2] = uint32_t(width);
  a.word[3] = uint32_t(height);
  a.word[4] = flags;
  const uint32_t id = vl_create_context(&a);
  th::pump_messages();
  if (id) warm_up_gl_allocator();
  return id;
}


void free_context(uint32_t id) {
  HostArgs a = {};
  a.word[0] = id;
  vl_free_context(&a);
  th::pump_messages();
}

uint32_t execute(uint32_t id, uint32_t address, uint32_t length) {
  HostArgs a = {};
  a.word[0] = length;
  a.word[1] = id;
  a.word[7] = address;
  return vl_execute(&a);
}

void swap(uint32_t id, uint32_t read_back_target) {
  HostArgs a = {};
  a.word[0] = id;
  a.word[7] = read_back_target;
  vl_swap_buffers(&a);
}

void finish(uint32_t id) {
  HostArgs a = {};
  a.word[0] = id;
  vl_finish_frame(&a);
}

Buffer place(const th::CommandWriter& writer, uint32_t commands) {
  return {writer.place(), writer.length(), commands};
}

void check_library_log() {
  if (!entered) return;
  for (const std::string& line : th::log_lines())
    if (line.compare(0, 7, "OpenGL ") != 0) fail("the library logged \"" + line + "\"");
}

void print_skipped(const char* title, const char* why) {
  std::printf("\n%s\n  not measured: %s\n", title, why);
  std::fflush(stdout);
}

}  // namespace bench

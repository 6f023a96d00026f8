// The pass-through commands that do more, or less, than decode and call
// (the client-array draws: passthrough_kept_arrays.cpp).
#include <algorithm>
#include <cstring>
#include "commands/passthrough_handlers.h"
#include "common/guest_memory.h"

uint32_t recorded_pointers[kRecordedPointerCount];

namespace {

struct PointerQuery {
  GLenum pname;
  RecordedPointer slot;
};

constexpr PointerQuery kPointerQueries[] = {
    {GL_VERTEX_ARRAY_POINTER, kVertexArrayPointer},
    {GL_NORMAL_ARRAY_POINTER, kNormalArrayPointer},
    {GL_COLOR_ARRAY_POINTER, kColorArrayPointer},
    {GL_INDEX_ARRAY_POINTER, kIndexArrayPointer},
    {GL_TEXTURE_COORD_ARRAY_POINTER, kTexCoordArrayPointer},
    {GL_EDGE_FLAG_ARRAY_POINTER, kEdgeFlagArrayPointer},
    {GL_FEEDBACK_BUFFER_POINTER, kFeedbackBufferPointer},
    {GL_SELECTION_BUFFER_POINTER, kSelectionBufferPointer},
};

bool is_window_buffer(GLenum mode) {
  switch (mode) {
    case GL_FRONT_LEFT:
    case GL_BACK_LEFT:
    case GL_FRONT:
    case GL_BACK:
    case GL_LEFT:
    case GL_FRONT_AND_BACK:
      return true;
    default:
      return false;
  }
}

// An offscreen context draws into a framebuffer object that stays bound, and
// a framebuffer object has no front or back buffer: the modes that name the
// window's buffers mean its colour attachment then.
GLenum color_buffer_mode(GLenum mode, GLenum binding_query) {
  if (!is_window_buffer(mode)) return mode;
  GLint binding = 0;
  glGetIntegerv(binding_query, &binding);
  return binding ? GLenum(GL_COLOR_ATTACHMENT0) : mode;
}

// Stand-ins for a feedback or selection buffer that emulated memory does not
// back: GL is told they hold no value at all, so it never writes to them.
GLfloat no_feedback_values[1];
GLuint no_selection_values[1];

// The size handed on with a stand-in: 0, or a negative size as it came, so
// that GL refuses it as it would have refused the program's own and keeps
// the buffer it holds.
GLsizei stand_in_size(uint32_t size_word) { return std::min(GLsizei(size_word), GLsizei(0)); }

// Records the buffer's address, as every pointer-setting command does, and
// hands it to GL through `set`(size, buffer) when it is backed for its whole
// size. Otherwise GL is offered the stand-in, and what it holds then decides
// the slot: nothing the guest owns once it took the stand-in (0), the buffer
// it held before when it refused the change too (in feedback or selection
// mode, say).
template <typename T, typename Set>
void set_kept_buffer(const CommandView& command, uint32_t address_word, RecordedPointer slot, GLenum pname,
                     T* stand_in, Set set) {
  uint32_t before = recorded_pointers[slot];
  recorded_pointers[slot] = command.word(address_word);
  PointerArgument buffer = resolve_pointer_argument(command, address_word);
  if (buffer.usable) {
    set(GLsizei(command.word(1)), static_cast<T*>(buffer.host));
    return;
  }
  set(stand_in_size(command.word(1)), stand_in);
  GLvoid* held = nullptr;
  glGetPointerv(pname, &held);
  recorded_pointers[slot] = held == stand_in ? 0 : before;
}

}  // namespace

// GL keeps a feedback or selection buffer and fills it at later draws. One
// that is not backed for its whole size must not leave GL filling the buffer
// set before, which the program may have given up: GL gets a stand-in of
// our own instead.
bool feedback_buffer_handler(const CommandView& command, uint32_t*) {
  GLenum type = command.word(2);
  set_kept_buffer(command, 3, kFeedbackBufferPointer, GL_FEEDBACK_BUFFER_POINTER, no_feedback_values,
                  [type](GLsizei size, GLfloat* buffer) { glFeedbackBuffer(size, type, buffer); });
  return true;
}

bool select_buffer_handler(const CommandView& command, uint32_t*) {
  set_kept_buffer(command, 2, kSelectionBufferPointer, GL_SELECTION_BUFFER_POINTER, no_selection_values,
                  [](GLsizei size, GLuint* buffer) { glSelectBuffer(size, buffer); });
  return true;
}

// GL's answer is a host pointer, meaningless to the emulated machine.
bool get_string_handler(const CommandView&, uint32_t*) { return true; }

// Answered from the recorded guest addresses, not from GL, whose pointers
// are host pointers. The cell gets the address in host byte order, 4 bytes
// on both builds.
bool get_pointerv_handler(const CommandView& command, uint32_t*) {
  uint32_t value = 0;
  GLenum pname = command.word(1);
  for (const PointerQuery& query : kPointerQueries)
    if (query.pname == pname) value = recorded_pointers[query.slot];
  uint32_t cell_address = command.word(2);
  if (cell_address == 0) return true;
  if (void* cell = resolve_range(command.resolve, cell_address, sizeof value))
    std::memcpy(cell, &value, sizeof value);
  return true;
}

bool draw_buffer_handler(const CommandView& command, uint32_t*) {
  glDrawBuffer(color_buffer_mode(command.word(1), GL_DRAW_FRAMEBUFFER_BINDING));
  return true;
}

bool read_buffer_handler(const CommandView& command, uint32_t*) {
  glReadBuffer(color_buffer_mode(command.word(1), GL_READ_FRAMEBUFFER_BINDING));
  return true;
}

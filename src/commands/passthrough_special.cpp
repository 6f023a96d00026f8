// The pass-through commands that do more, or less, than decode and call
// (the client-array draws: passthrough_arrays.cpp).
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

}  // namespace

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

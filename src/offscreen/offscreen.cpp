#include "offscreen/offscreen.h"
#include <cstdint>
#include "common/ticks.h"
#include "offscreen/picture_write.h"

FramebufferEntryPoints framebuffer_entry_points = {};
int64_t read_back_start_ticks = 0;
int64_t picture_write_ticks = 0;

namespace {

FramebufferEntryPoints& gl = framebuffer_entry_points;

// In the order of the members of FramebufferEntryPoints.
const char* const kFramebufferNames[] = {
    "glGenFramebuffers",     "glGenRenderbuffers",        "glDeleteFramebuffers",
    "glDeleteRenderbuffers", "glGenBuffers",              "glDeleteBuffers",
    "glBindFramebuffer",     "glBindRenderbuffer",        "glBindBuffer",
    "glFramebufferRenderbuffer", "glRenderbufferStorage", "glCheckFramebufferStatus",
    "glBufferData",          "glMapBuffer",               "glUnmapBuffer",
    "glFenceSync",           "glClientWaitSync",          "glDeleteSync",
    "glMapBufferRange"};

GLuint bound_pack_buffer() { return GLuint(gl_integer_or(GL_PIXEL_PACK_BUFFER_BINDING, 0)); }

// The pack parameters a read-back fixes, in the order it sets them. A core
// context uses all but the last.
struct PackParameter {
  GLenum name;
  GLint value;
};
constexpr PackParameter kPackParameters[] = {{GL_PACK_ALIGNMENT, 4},
                                             {GL_PACK_ROW_LENGTH, 0},
                                             {GL_PACK_SKIP_ROWS, 0},
                                             {GL_PACK_SKIP_PIXELS, 0},
                                             {GL_PACK_SWAP_BYTES, 0}};
constexpr int kPackParameterCount = sizeof(kPackParameters) / sizeof(kPackParameters[0]);

// Bytes of one whole picture; 0 when it cannot be a buffer size here (the
// buffer then ends up too small for the picture, and the completion drops it
// rather than read past the buffer).
GLsizeiptr picture_bytes(int32_t width, int32_t height) {
  const uint64_t bytes = uint64_t(uint32_t(width)) * uint32_t(height) * 4;
  return bytes > uint64_t(PTRDIFF_MAX) ? 0 : GLsizeiptr(bytes);
}

// The bound pack buffer mapped for reading at exactly `bytes`, or null. GL
// maps no range past the buffer's store, so a non-null pointer is GL's word
// that all `bytes` are there, whatever store a failed glBufferData left
// behind (GL leaves that undefined: some drivers keep the old, smaller one).
// A refusal leaves its GL error for the swap's error drain to log.
const uint8_t* map_pack_buffer(GLsizeiptr bytes) {
  if (bytes <= 0) return nullptr;
  return static_cast<const uint8_t*>(
      gl.glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, bytes, GL_MAP_READ_BIT));
}

// Whether the bound pack buffer, just given its store, holds `bytes`. Mapping
// also makes a driver that allocates lazily do so now rather than at the
// first picture.
bool pack_buffer_took_store(GLsizeiptr bytes) {
  if (!map_pack_buffer(bytes)) return false;
  gl.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  return true;
}

}  // namespace

bool load_framebuffer_entry_points() {
  // Fetched again only while the first is missing.
  if (!gl.glGenFramebuffers) {
    fetch_gl_entry_points(gl, kFramebufferNames);
    if (!gl.glGenFramebuffers) return false;
  }
  return has_every_gl_entry_point(gl);
}

bool create_or_resize_offscreen_target(OffscreenTarget& target, int32_t width, int32_t height,
                                       AddressResolver resolve) {
  if (!load_framebuffer_entry_points() || width <= 0 || height <= 0) return false;
  // The pending picture belongs to the old size.
  complete_read_back(target, resolve, true);

  if (target.framebuffer == 0) {
    gl.glGenFramebuffers(1, &target.framebuffer);
    gl.glGenRenderbuffers(1, &target.color_renderbuffer);
    gl.glGenRenderbuffers(1, &target.depth_stencil_renderbuffer);
    gl.glGenBuffers(2, target.pack_buffers);
  }

  gl.glBindRenderbuffer(GL_RENDERBUFFER, target.color_renderbuffer);
  gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  gl.glBindRenderbuffer(GL_RENDERBUFFER, target.depth_stencil_renderbuffer);
  gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);

  const GLuint saved = bound_pack_buffer();
  const GLsizeiptr bytes = picture_bytes(width, height);
  target.pack_buffers_sized = bytes > 0;
  for (GLuint buffer : target.pack_buffers) {
    gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
    gl.glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    target.pack_buffers_sized = target.pack_buffers_sized && pack_buffer_took_store(bytes);
  }
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, saved);

  // Stays bound: everything the context draws from now on lands in it.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                               target.color_renderbuffer);
  gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               target.depth_stencil_renderbuffer);
  target.width = width;
  target.height = height;
  return gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void destroy_offscreen_target(OffscreenTarget& target) {
  if (target.framebuffer == 0 || !load_framebuffer_entry_points()) return;
  // A pending picture is dropped, never written.
  if (target.fence) gl.glDeleteSync(target.fence);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &target.framebuffer);
  gl.glDeleteRenderbuffers(1, &target.color_renderbuffer);
  gl.glDeleteRenderbuffers(1, &target.depth_stencil_renderbuffer);
  gl.glDeleteBuffers(2, target.pack_buffers);
  target.pack_buffers[0] = target.pack_buffers[1] = 0;
  target.color_renderbuffer = target.depth_stencil_renderbuffer = 0;
  target.framebuffer = 0;
  target.fence = nullptr;
}

void start_read_back(OffscreenTarget& target, const ReadBackTarget& block, AddressResolver resolve) {
  if (target.framebuffer == 0 || block.pixel_format - 2 > 11) return;
  // One read-back at a time: the previous picture goes out first.
  complete_read_back(target, resolve, true);
  const int64_t t0 = performance_counter();

  // The context's own pack state must not shape our copy, nor be changed by it.
  const int used = target.core_profile ? kPackParameterCount - 1 : kPackParameterCount;
  GLint saved_parameters[kPackParameterCount] = {};
  for (int i = 0; i < used; ++i) glGetIntegerv(kPackParameters[i].name, &saved_parameters[i]);
  const GLuint saved_buffer = bound_pack_buffer();
  for (int i = 0; i < used; ++i) glPixelStorei(kPackParameters[i].name, kPackParameters[i].value);

  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, target.pack_buffers[target.next_pack_buffer]);
  // Into the buffer, not client memory: returns as soon as the copy is queued.
  glReadPixels(0, 0, target.width, target.height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, saved_buffer);
  for (int i = 0; i < used; ++i) glPixelStorei(kPackParameters[i].name, saved_parameters[i]);

  target.fence = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  // The poll never flushes, so the fence has to reach the GPU now.
  glFlush();
  target.pending = block;
  target.pending_pack_buffer = target.next_pack_buffer;
  target.next_pack_buffer ^= 1;
  read_back_start_ticks += performance_counter() - t0;
}

void complete_read_back(OffscreenTarget& target, AddressResolver resolve, bool force) {
  if (!target.fence) return;
  if (!force) {
    const GLenum state = gl.glClientWaitSync(target.fence, 0, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) return;
  }
  const int64_t t0 = performance_counter();
  const GLuint saved = bound_pack_buffer();
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, target.pack_buffers[target.pending_pack_buffer & 1]);
  // Buffers that did not take their store hold no picture. The conversion
  // reads no byte past the picture, and the map covers exactly the picture,
  // so nothing is read that GL has not mapped. The map waits for the copy
  // when a forced completion comes before the fence.
  const uint8_t* mapped = target.pack_buffers_sized
                              ? map_pack_buffer(picture_bytes(target.width, target.height))
                              : nullptr;
  if (mapped) {
    write_picture(mapped, target.width, target.height, target.pending, resolve);
    gl.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, saved);
  gl.glDeleteSync(target.fence);
  target.fence = nullptr;
  picture_write_ticks += performance_counter() - t0;
}

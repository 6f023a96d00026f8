// The framebuffer object of an offscreen context and the asynchronous
// read-back of its pictures into emulated bitmaps.
#pragma once
#include <cstdint>
#include "common/gl.h"
#include "common/guest_memory.h"

// Where a picture goes: nine words, big-endian in emulated memory, kept here
// in host order.
struct ReadBackTarget {
  uint32_t base_address;
  uint32_t bytes_per_row;
  uint32_t pixel_format;
  int32_t bitmap_width;
  int32_t bitmap_height;
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Embedded in every context; stays empty (all names 0) unless the context is
// offscreen. Zero-filled is the valid empty state.
struct OffscreenTarget {
  GLuint framebuffer;
  GLuint color_renderbuffer;
  GLuint depth_stencil_renderbuffer;
  int32_t width;
  int32_t height;
  GLuint pack_buffers[2];
  int32_t next_pack_buffer;
  GLsync fence;  // non-null exactly while a read-back is pending
  int32_t pending_pack_buffer;
  ReadBackTarget pending;
  bool core_profile;  // set by context creation before the first create
  // Both pack buffers could be mapped at width × height × 4 bytes when they
  // were last sized; a picture is never read from them otherwise.
  bool pack_buffers_sized;
};

// The GL entry points this module fetches for itself, shared by every
// context of the process.
struct FramebufferEntryPoints {
  PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers;
  PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers;
  PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers;
  PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers;
  PFNGLGENBUFFERSPROC glGenBuffers;
  PFNGLDELETEBUFFERSPROC glDeleteBuffers;
  PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer;
  PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer;
  PFNGLBINDBUFFERPROC glBindBuffer;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus;
  PFNGLBUFFERDATAPROC glBufferData;
  PFNGLMAPBUFFERPROC glMapBuffer;  // unused: glMapBufferRange maps the pictures
  PFNGLUNMAPBUFFERPROC glUnmapBuffer;
  PFNGLFENCESYNCPROC glFenceSync;
  PFNGLCLIENTWAITSYNCPROC glClientWaitSync;
  PFNGLDELETESYNCPROC glDeleteSync;
  // Pictures are mapped through this one, for exactly their own bytes: GL
  // refuses a range longer than the store, while a plain map would show
  // whatever store a buffer kept after it could not grow.
  PFNGLMAPBUFFERRANGEPROC glMapBufferRange;
};
extern FramebufferEntryPoints framebuffer_entry_points;

// Performance-counter tick totals, printed and reset by the profile line.
extern int64_t read_back_start_ticks;
extern int64_t picture_write_ticks;

// True when all entry points are present: those of framebuffer objects,
// pack buffers and fences, glMapBufferRange among them.
bool load_framebuffer_entry_points();
// (Re)creates the storage at width × height; true when the framebuffer object
// is complete. The context's GL context must be current. A pending read-back
// is delivered at the old size first.
bool create_or_resize_offscreen_target(OffscreenTarget& target, int32_t width, int32_t height,
                                       AddressResolver resolve);
// Deletes the target's GL objects; a pending read-back is dropped.
void destroy_offscreen_target(OffscreenTarget& target);
// Queues the copy of the current picture into the next pack buffer, after
// delivering any pending one. Blocks with a code outside 2 to 13 are ignored.
void start_read_back(OffscreenTarget& target, const ReadBackTarget& block, AddressResolver resolve);
// Finishes the pending read-back: without force only when its fence has
// signalled; with force at once, waiting for the copy if need be.
void complete_read_back(OffscreenTarget& target, AddressResolver resolve, bool force);

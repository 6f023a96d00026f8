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

struct OffscreenTarget {
  GLuint framebuffer;
  GLuint color_renderbuffer;
  GLuint depth_stencil_renderbuffer;
  int32_t width;
  int32_t height;
  GLuint pack_buffers[2];
  int32_t next_pack_buffer;
  GLsync fence;
  int32_t pending_pack_buffer;
  ReadBackTarget pending;
  bool core_profile;
};

// Performance-counter tick totals, printed and reset by the profile line.
extern int64_t read_back_start_ticks;
extern int64_t picture_write_ticks;

bool load_framebuffer_entry_points();
bool create_or_resize_offscreen_target(OffscreenTarget& target, int32_t width, int32_t height,
                                       AddressResolver resolve);
void destroy_offscreen_target(OffscreenTarget& target);
void start_read_back(OffscreenTarget& target, const ReadBackTarget& block, AddressResolver resolve);
void complete_read_back(OffscreenTarget& target, AddressResolver resolve, bool force);

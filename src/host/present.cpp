// Ending a frame: capture, swap or read-back, the profile line and the GL
// error drain.
#include <GL/glu.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include "common/be.h"
#include "common/ticks.h"
#include "host/context.h"
#include "host/entry_guard.h"
#include "host/exports.h"
#include "host/log.h"
#include "host/present.h"
#include "host/profile.h"
#include "host/settings.h"
#include "w3d/renderer.h"

namespace {

// Low byte first: 0x1234 is stored as 34 12.
void put_le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// 0x00012345 is stored as 45 23 01 00, the order every BMP field uses.
void put_le32(uint8_t* p, uint32_t v) {
  put_le16(p, v);
  put_le16(p + 2, v >> 16);
}

// The capture values make rows tightly packed, with 4-byte row alignment, no row length, skips or
// byte swap, so glReadPixels fills the buffer in BMP stride.
constexpr GLenum kPackParameters[5] = {GL_PACK_ALIGNMENT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                                       GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES};
constexpr GLint kCapturePackValues[5] = {4, 0, 0, 0, 0};

// Writes the client-area-sized contents of the current framebuffer as a 24-bit BMP with a 54-byte
// header. An empty client area, an oversized frame, a failed allocation or a file that cannot be
// opened is skipped silently; in the last case the picture number is still used up.
void capture_frame(Context& context) {
  RECT client;
  if (!GetClientRect(context.window, &client) || client.right <= client.left ||
      client.bottom <= client.top)
    return;
  const int32_t width = client.right - client.left;
  const int32_t height = client.bottom - client.top;
  // The host may size a window far beyond what a BMP's 32-bit fields hold;
  // such a frame is not captured, like one with an empty client area.
  const int64_t stride = (3 * int64_t(width) + 3) & ~int64_t(3);
  const int64_t size = stride * height;
  if (size > INT32_MAX - 54) return;
  // Zero-filled, and nothrow so a frame that cannot be allocated is skipped instead of throwing.
  std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size_t(size)]());
  if (!pixels) return;

  // A core context has no attribute stacks: save the values one by one.
  const bool core = context.renderer != nullptr;
  GLint saved[5] = {};
  GLint saved_read_buffer = 0;
  if (core) {
    for (int i = 0; i < 5; ++i) glGetIntegerv(kPackParameters[i], &saved[i]);
    glGetIntegerv(GL_READ_BUFFER, &saved_read_buffer);
  } else {
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
  }
  for (int i = 0; i < 5; ++i) glPixelStorei(kPackParameters[i], kCapturePackValues[i]);
  // Called from swap_buffers before presenting, so the back buffer still holds the frame just
  // drawn; an offscreen context reads its framebuffer object's first colour attachment.
  glReadBuffer(context.offscreen ? GL_COLOR_ATTACHMENT0 : GL_BACK);
  // Bottom-up rows of BGR with 4-byte row alignment: the BMP layout as is.
  glReadPixels(0, 0, width, height, GL_BGR, GL_UNSIGNED_BYTE, pixels.get());
  if (core) {
    for (int i = 0; i < 5; ++i) glPixelStorei(kPackParameters[i], saved[i]);
    glReadBuffer(GLenum(saved_read_buffer));
  } else {
    glPopAttrib();
    glPopClientAttrib();
  }

  // Post-increment: a context's first picture is number 0, written as "_000.bmp".
  const uint32_t picture = context.capture_number++;
  std::string path = capture_file_name(capture_directory, context.name, picture);
  std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file) return;
  // Offset 2 holds the file size, offset 10 the pixel data offset, 14 + 40 = 54.
  uint8_t file_header[14] = {'B', 'M'};
  put_le32(file_header + 2, uint32_t(size) + 54);
  put_le32(file_header + 10, 54);
  uint8_t info_header[40] = {};
  // A positive height marks bottom-up rows, matching glReadPixels; compression stays 0,
  // uncompressed.
  put_le32(info_header + 0, 40);
  put_le32(info_header + 4, uint32_t(width));
  put_le32(info_header + 8, uint32_t(height));
  put_le16(info_header + 12, 1);
  put_le16(info_header + 14, 24);
  put_le32(info_header + 20, uint32_t(size));
  file.write(reinterpret_cast<const char*>(file_header), sizeof file_header);
  file.write(reinterpret_cast<const char*>(info_header), sizeof info_header);
  file.write(reinterpret_cast<const char*>(pixels.get()), std::streamsize(size));
}

// The read-back target block at `address`: nine big-endian words, 36 bytes.
// False when the address is 0 or the block is not backed.
bool read_back_target_at(AddressResolver resolve, uint32_t address, ReadBackTarget& block) {
  // All 36 bytes must be backed; the nine words are read in field order, four bytes apart.
  const uint8_t* words =
      address ? static_cast<const uint8_t*>(resolve_range(resolve, address, 36)) : nullptr;
  if (!words) return false;
  block.base_address = load_be32(words);
  block.bytes_per_row = load_be32(words + 4);
  block.pixel_format = load_be32(words + 8);
  block.bitmap_width = int32_t(load_be32(words + 12));
  block.bitmap_height = int32_t(load_be32(words + 16));
  block.x = int32_t(load_be32(words + 20));
  block.y = int32_t(load_be32(words + 24));
  block.width = int32_t(load_be32(words + 28));
  block.height = int32_t(load_be32(words + 32));
  return true;
}

// The first call only opens the window at now. After that a line is logged when frame_counter,
// already incremented for this frame, is a multiple of 300, so the first window may span fewer
// frames. The process-wide read-back and picture-write ticks are cleared with the context's
// figures.
void update_profile_window(Context& context, int64_t now) {
  if (context.profile_start_tick == 0) {
    context.profile_start_tick = now;
    return;
  }
  if (context.frame_counter % 300 != 0) return;
  ProfileWindow window = {profile_name(context),         context.frame_counter,
                          context.profile_start_tick,    now,
                          context.profile_execute_ticks, context.profile_present_ticks,
                          context.profile_buffers,       context.profile_bytes,
                          read_back_start_ticks,         picture_write_ticks,
                          performance_frequency()};
  write_log_line(window_profile_line(window).c_str());
  picture_write_ticks = 0;
  context.profile_present_ticks = 0;
  context.profile_start_tick = now;
  context.profile_execute_ticks = 0;
  read_back_start_ticks = 0;
  context.profile_buffers = 0;
  context.profile_bytes = 0;
}

}  // namespace

// Directory "caps", name "ctx" and picture 7 give "caps\ctx_007.bmp"; picture 1234 gives
// "_1234.bmp". The suffix buffer holds the longest, ten digits.
std::string capture_file_name(const std::string& directory, const std::string& name,
                              uint32_t picture) {
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "_%03u.bmp", unsigned(picture));
  return directory + "\\" + name + suffix;
}

// A code gluErrorString does not know is shown in hex, e.g. 0x9999 as "GL error 0x9999".
std::string gl_error_text(GLenum code) {
  const GLubyte* text = gluErrorString(code);
  if (text) return reinterpret_cast<const char*>(text);
  char line[32];
  std::snprintf(line, sizeof line, "GL error 0x%X", unsigned(code));
  return line;
}

// Each glGetError call clears the flag it reports, so the loop ends once all are logged, one line
// each.
void drain_gl_errors() {
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
    write_log_line(gl_error_text(code).c_str());
}

namespace {

// Word 0 is the context id, word 7 the guest address of an offscreen context's read-back block.
// Batched vertices are flushed before the capture so the picture holds them, and the capture
// precedes presenting.
uint32_t swap_buffers(const HostArgs* args) {
  Context* context = find_context(args->word[0]);
  if (!context) return 0;
  if (!activate_context(context)) {
    log_activation_failure();
    return 0;
  }
  flush_batch();
  // Checked on the count before the increment: with an interval of 10, frames 0, 10, 20 are
  // captured.
  if (!capture_directory.empty() && context->frame_counter % capture_interval == 0)
    capture_frame(*context);
  context->frame_counter += 1;

  int64_t t0 = context->profiling ? performance_counter() : 0;
  if (context->offscreen) {
    AddressResolver resolve = uni_resolve;
    ReadBackTarget block;
    // An address of 0 or an unbacked block starts no read-back and logs nothing.
    if (read_back_target_at(resolve, args->word[7], block))
      start_read_back(context->target, block, resolve);
  } else {
    SwapBuffers(context->dc);
  }
  // Present ticks cover only starting the read-back or SwapBuffers, not the flush or capture.
  if (context->profiling) {
    int64_t t1 = performance_counter();
    context->profile_present_ticks += t1 - t0;
    update_profile_window(*context, t1);
  }
  // Drains errors left by this frame's executes as well as by presenting.
  drain_gl_errors();
  return 0;
}

// Offscreen contexts only; completes a pending read-back with the flag true, where execute_buffer
// passes false.
uint32_t finish_frame(const HostArgs* args) {
  Context* context = find_context(args->word[0]);
  if (!context || !context->offscreen) return 0;
  if (!activate_context(context)) {
    log_activation_failure();
    return 0;
  }
  complete_read_back(context->target, uni_resolve, true);
  return 0;
}

}  // namespace

extern "C" uint32_t vl_swap_buffers(const HostArgs* args) {
  return guarded_entry("vl_swap_buffers", [args] { return swap_buffers(args); });
}

extern "C" uint32_t vl_finish_frame(const HostArgs* args) {
  return guarded_entry("vl_finish_frame", [args] { return finish_frame(args); });
}

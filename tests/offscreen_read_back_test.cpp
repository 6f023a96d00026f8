// Offscreen contexts end to end through the library's entry points (linked
// copy): drawing lands in the framebuffer object, and each picture presented
// with a read-back target reaches its emulated bitmap when vl_execute finds
// the copy finished, when vl_finish_frame forces it, before the next
// read-back or a resize; a destroyed context's pending picture is dropped.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "capture_support.h"
#include "env.h"
#include "host/present.h"
#include "host_fixture.h"
#include "import_patch.h"
#include "offscreen/offscreen.h"
#include "offscreen_support.h"

using namespace offscreen_test;

namespace {

constexpr int kW = 9, kH = 5;

class OffscreenReadBackTest : public HostTest {
 protected:
  // Draws `picture` and presents it with the whole of `bitmap` as the target.
  void draw_and_swap(uint32_t id, const Picture& picture, const Bitmap& bitmap) {
    draw_picture_legacy(picture, kH);
    swap(id, place_target(bitmap, 0, 0, kW, kH));
  }
  OffscreenTarget& target(uint32_t id) { return find_context(id)->target; }
};

// Stand-ins for the fence wait and the map, to reach the outcomes a real
// driver gives only at its own moments.
GLenum fence_answer = GL_TIMEOUT_EXPIRED;
GLenum APIENTRY fake_client_wait(GLsync, GLbitfield, GLuint64) { return fence_answer; }
void* APIENTRY failing_map(GLenum, GLintptr, GLsizeiptr, GLbitfield) { return nullptr; }
// A driver that maps any range, even of a buffer with no room for it.
uint8_t lenient_store[16];
void* APIENTRY lenient_map(GLenum, GLintptr, GLsizeiptr, GLbitfield) { return lenient_store; }
// A pack-buffer store GL refuses: the buffer is left without one, as a
// driver leaves it after running out of memory.
PFNGLBUFFERDATAPROC real_buffer_data = nullptr;
void APIENTRY refusing_buffer_data(GLenum target, GLsizeiptr, const void* data, GLenum usage) {
  real_buffer_data(target, 0, data, usage);
}

// A driver that gives no buffer a store above 1 MiB and, as GL allows after
// it runs out of memory, keeps the store the buffer had: handed to the
// library through its wglGetProcAddress import.
constexpr GLsizeiptr kStoreLimit = 1 << 20;
PFNGLBUFFERDATAPROC driver_buffer_data = nullptr;
void APIENTRY store_keeping_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  if (size <= kStoreLimit) driver_buffer_data(target, size, data, usage);
}
PROC(WINAPI* real_get_proc_address)(LPCSTR) = nullptr;
PROC WINAPI get_proc_address_keeping_stores(LPCSTR name) {
  PROC found = real_get_proc_address(name);
  if (!found || std::strcmp(name, "glBufferData") != 0) return found;
  driver_buffer_data = reinterpret_cast<PFNGLBUFFERDATAPROC>(reinterpret_cast<void*>(found));
  return reinterpret_cast<PROC>(reinterpret_cast<void*>(&store_keeping_buffer_data));
}

// Pack-parameter calls as the library makes them.
std::vector<std::pair<GLenum, GLint>> pixel_store_calls;
void(APIENTRY* real_pixel_store)(GLenum, GLint) = nullptr;
void APIENTRY record_pixel_store(GLenum pname, GLint value) {
  pixel_store_calls.push_back({pname, value});
  real_pixel_store(pname, value);
}

}  // namespace

TEST_F(OffscreenReadBackTest, LegacyContextDrawsIntoItsFramebufferObject) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const OffscreenTarget& t = target(id);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), t.framebuffer);
  EXPECT_EQ(t.fence, nullptr);
  const Picture p = make_picture(kW, kH, 3);
  draw_picture_legacy(p, kH);
  // Straight from the framebuffer object: the top row is GL's last.
  const std::vector<uint8_t> rgba = th::read_pixels(0, 0, kW, kH);
  for (int r = 0; r < kH; ++r)
    for (int j = 0; j < kW; ++j) {
      const uint8_t* got = &rgba[(size_t(kH - 1 - r) * kW + j) * 4];
      const uint8_t* want = p.pixel(j, r);
      ASSERT_EQ(got[0], want[2]) << j << "," << r;
      ASSERT_EQ(got[1], want[1]) << j << "," << r;
      ASSERT_EQ(got[2], want[0]) << j << "," << r;
    }
}

// A swap only queues the copy; vl_execute delivers it once the fence has
// signalled, vl_finish_frame at once.
TEST_F(OffscreenReadBackTest, SwapDeliversOnPollAndOnFinish) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const Bitmap first = make_bitmap(9, 12, 8);
  const Picture p1 = make_picture(kW, kH, 1);
  draw_picture_legacy(p1, kH);
  const int64_t start_ticks = read_back_start_ticks;
  swap(id, place_target(first, 1, 2, 1000, 1000));
  EXPECT_NE(target(id).fence, nullptr);
  EXPECT_GT(read_back_start_ticks, start_ticks);
  EXPECT_TRUE(untouched(first)) << "nothing is written at the swap";

  glFinish();  // the fence has signalled now
  const int64_t write_ticks = picture_write_ticks;
  execute_empty(id);
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_GT(picture_write_ticks, write_ticks);
  EXPECT_TRUE(holds(first, p1, 1, 2, 1000, 1000));

  const Bitmap second = make_bitmap(2, kW, kH, 0);
  const Picture p2 = make_picture(kW, kH, 2);
  draw_and_swap(id, p2, second);
  finish(id);
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_TRUE(holds(second, p2, 0, 0, kW, kH));
  EXPECT_TRUE(holds(first, p1, 1, 2, 1000, 1000)) << "the first bitmap stays as it was";
}

// The poll never waits and never writes before the fence says so; a forced
// completion does not ask the fence. A failed map drops the picture but still
// ends the read-back.
TEST_F(OffscreenReadBackTest, PollLeavesAnUnsignalledReadBackPending) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const Bitmap bitmap = make_bitmap(4, kW, kH);
  const Picture p = make_picture(kW, kH, 5);
  draw_and_swap(id, p, bitmap);
  glFinish();

  const auto real_wait = framebuffer_entry_points.glClientWaitSync;
  framebuffer_entry_points.glClientWaitSync = &fake_client_wait;
  for (GLenum answer : {GLenum(GL_TIMEOUT_EXPIRED), GLenum(GL_WAIT_FAILED)}) {
    fence_answer = answer;
    const GLsync fence = target(id).fence;
    const int64_t ticks = picture_write_ticks;
    execute_empty(id);
    EXPECT_EQ(target(id).fence, fence);
    EXPECT_EQ(picture_write_ticks, ticks);
    EXPECT_TRUE(untouched(bitmap));
  }
  fence_answer = GL_CONDITION_SATISFIED;
  execute_empty(id);
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_TRUE(holds(bitmap, p, 0, 0, kW, kH));

  // Forced: the fence is not consulted at all.
  const Bitmap forced = make_bitmap(5, kW, kH);
  fence_answer = GL_TIMEOUT_EXPIRED;
  swap(id, place_target(forced, 0, 0, kW, kH));
  finish(id);
  framebuffer_entry_points.glClientWaitSync = real_wait;
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_TRUE(holds(forced, p, 0, 0, kW, kH));

  const Bitmap dropped = make_bitmap(5, kW, kH);
  const auto real_map = framebuffer_entry_points.glMapBufferRange;
  framebuffer_entry_points.glMapBufferRange = &failing_map;
  swap(id, place_target(dropped, 0, 0, kW, kH));
  finish(id);
  framebuffer_entry_points.glMapBufferRange = real_map;
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_TRUE(untouched(dropped));
  GLint pack = -1;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pack);
  EXPECT_EQ(pack, 0);
}

// The second swap delivers the first picture before it reads the second into
// the other pack buffer: no picture is skipped.
TEST_F(OffscreenReadBackTest, TwoSwapsWithoutExecuteDeliverBoth) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const Bitmap a = make_bitmap(3, kW, kH), b = make_bitmap(3, kW, kH);
  const Picture p1 = make_picture(kW, kH, 10), p2 = make_picture(kW, kH, 20);
  draw_and_swap(id, p1, a);
  EXPECT_EQ(target(id).pending_pack_buffer, 0);
  draw_and_swap(id, p2, b);
  EXPECT_EQ(target(id).pending_pack_buffer, 1);
  EXPECT_EQ(target(id).next_pack_buffer, 0);
  EXPECT_TRUE(holds(a, p1, 0, 0, kW, kH));
  EXPECT_TRUE(untouched(b));
  finish(id);
  EXPECT_TRUE(holds(b, p2, 0, 0, kW, kH));
}

// A target with a code outside 2 to 13 starts nothing and leaves the pending
// read-back pending.
TEST_F(OffscreenReadBackTest, TargetsWithoutAPixelFormatAreIgnored) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const Bitmap bitmap = make_bitmap(8, kW, kH);
  const Picture p = make_picture(kW, kH, 30);
  draw_and_swap(id, p, bitmap);
  const GLsync fence = target(id).fence;
  draw_picture_legacy(make_picture(kW, kH, 31), kH);
  for (uint32_t code : {1u, 14u, 0xFFFFFFFFu}) {
    swap(id, place_target(bitmap, 0, 0, kW, kH, code));
    EXPECT_EQ(target(id).fence, fence) << code;
    EXPECT_EQ(target(id).next_pack_buffer, 1) << code;
  }
  EXPECT_TRUE(untouched(bitmap));
  finish(id);
  EXPECT_TRUE(holds(bitmap, p, 0, 0, kW, kH));
}

// A resize delivers the pending picture at the old size into the old target
// first; the next read-back has the new size. A size that is not positive
// changes nothing.
TEST_F(OffscreenReadBackTest, ResizeDeliversThePendingPictureFirst) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const Bitmap before = make_bitmap(6, 16, 8);
  const Picture big = make_picture(kW, kH, 40);
  draw_picture_legacy(big, kH);
  swap(id, place_target(before, 2, 1, 100, 100));

  move(id, 0, 0, 0, 100);
  EXPECT_NE(target(id).fence, nullptr);
  EXPECT_EQ(target(id).width, kW);
  EXPECT_TRUE(untouched(before));

  move(id, 0, 0, 4, 3);
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_EQ(target(id).width, 4);
  EXPECT_EQ(target(id).height, 3);
  EXPECT_TRUE(holds(before, big, 2, 1, 100, 100));

  const Bitmap after = make_bitmap(7, 16, 8);
  const Picture small = make_picture(4, 3, 50);
  draw_picture_legacy(small, 3);
  swap(id, place_target(after, 0, 0, 100, 100));
  EXPECT_EQ(target(id).pending_pack_buffer, 1) << "pack buffers alternate across resizes";
  finish(id);
  EXPECT_TRUE(holds(after, small, 0, 0, 100, 100));
}

// A size GL cannot store, or pack buffers GL gave no store: the pictures are
// dropped rather than read past the pack buffer, and the context recovers at
// the next size GL grants.
TEST_F(OffscreenReadBackTest, ImpossibleSizeDropsPicturesSafely) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const auto real_map = framebuffer_entry_points.glMapBufferRange;
  framebuffer_entry_points.glMapBufferRange = &lenient_map;
  move(id, 0, 0, INT_MAX, INT_MAX);
  EXPECT_EQ(target(id).width, INT_MAX);
  EXPECT_FALSE(target(id).pack_buffers_sized);
  const Bitmap bitmap = make_bitmap(9, 8, 8);
  swap(id, place_target(bitmap, 0, 0, 8, 8));
  finish(id);
  framebuffer_entry_points.glMapBufferRange = real_map;
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_TRUE(untouched(bitmap));
  while (glGetError() != GL_NO_ERROR) {
  }

  // A sane size whose pack-buffer stores GL refuses.
  real_buffer_data = framebuffer_entry_points.glBufferData;
  framebuffer_entry_points.glBufferData = &refusing_buffer_data;
  move(id, 0, 0, kW + 1, kH);
  framebuffer_entry_points.glBufferData = real_buffer_data;
  EXPECT_FALSE(target(id).pack_buffers_sized);
  for (int picture = 0; picture < 2; ++picture) {
    swap(id, place_target(bitmap, 0, 0, 8, 8));
    finish(id);
    EXPECT_EQ(target(id).fence, nullptr);
    EXPECT_TRUE(untouched(bitmap));
  }
  while (glGetError() != GL_NO_ERROR) {
  }

  // The next sizing that GL grants brings the pictures back.
  move(id, 0, 0, kW, kH);
  EXPECT_TRUE(target(id).pack_buffers_sized);
  const Picture p = make_picture(kW, kH, 60);
  draw_picture_legacy(p, kH);
  swap(id, place_target(bitmap, 0, 0, 8, 8));
  finish(id);
  EXPECT_TRUE(holds(bitmap, p, 0, 0, 8, 8));
}

// Grown past what the driver stores, the pack buffers keep their 16 KiB and
// map without complaint at that size; the 4 MiB picture is dropped, never
// read from them, and the log tells of the refused mapping. Back at a size
// the driver stores, pictures arrive again.
TEST_F(OffscreenReadBackTest, PackBuffersThatKeptASmallerStoreAreNeverReadPast) {
  th::ImportPatch get_proc("opengl32.dll", "wglGetProcAddress",
                           reinterpret_cast<void*>(&get_proc_address_keeping_stores));
  real_get_proc_address = reinterpret_cast<decltype(real_get_proc_address)>(get_proc.original());
  constexpr int kSmall = 64, kLarge = 1024;
  const uint32_t id = create(4, kSmall, kSmall);
  ASSERT_TRUE(id);
  ASSERT_TRUE(target(id).pack_buffers_sized);

  move(id, 0, 0, kLarge, kLarge);
  EXPECT_EQ(target(id).width, kLarge);
  EXPECT_FALSE(target(id).pack_buffers_sized);
  const Bitmap large = make_bitmap(4, kLarge, kLarge);
  draw_picture_legacy(make_picture(kSmall, kSmall, 90), kLarge);
  swap(id, place_target(large, 0, 0, kLarge, kLarge));
  finish(id);
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_TRUE(untouched(large));
  const std::vector<std::string> log = th::log_lines();
  EXPECT_NE(std::find(log.begin(), log.end(), gl_error_text(GL_INVALID_VALUE)), log.end())
      << "the swap's error drain logs the refused mapping";

  move(id, 0, 0, kSmall, kSmall);
  EXPECT_TRUE(target(id).pack_buffers_sized);
  const Picture p = make_picture(kSmall, kSmall, 91);
  draw_picture_legacy(p, kSmall);
  const Bitmap small = make_bitmap(4, kSmall, kSmall);
  swap(id, place_target(small, 0, 0, kSmall, kSmall));
  finish(id);
  EXPECT_TRUE(holds(small, p, 0, 0, kSmall, kSmall));
  EXPECT_TRUE(untouched(large));
}

TEST_F(OffscreenReadBackTest, DestroyingDropsThePendingPicture) {
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  const Bitmap bitmap = make_bitmap(9, kW, kH);
  draw_and_swap(id, make_picture(kW, kH, 70), bitmap);
  glFinish();
  EXPECT_EQ(free(id), 0u);
  EXPECT_TRUE(untouched(bitmap));
}

// The read-back sets the pack parameters it needs and puts the context's own
// values back, and the pixel-pack buffer binding too; a core context's byte
// swapping is neither read nor set.
TEST_F(OffscreenReadBackTest, PackStateIsTheContextsAgainAfterwards) {
  const PackState odd = {{GL_PACK_ALIGNMENT, 8},
                         {GL_PACK_ROW_LENGTH, 23},
                         {GL_PACK_SKIP_ROWS, 2},
                         {GL_PACK_SKIP_PIXELS, 3},
                         {GL_PACK_SWAP_BYTES, 1}};
  for (uint32_t flags : {4u, 5u}) {
    SCOPED_TRACE(flags == 4 ? "legacy" : "core");
    const uint32_t id = create(flags, kW, kH);
    ASSERT_TRUE(id);
    for (const auto& [pname, value] : odd) glPixelStorei(pname, value);
    GLuint own = 0;
    framebuffer_entry_points.glGenBuffers(1, &own);
    framebuffer_entry_points.glBindBuffer(GL_PIXEL_PACK_BUFFER, own);

    const Picture p = paint_with_clears(kW, kH, 0x123456, 0xA0B0C0, 0x0F1E2D);
    const Bitmap bitmap = make_bitmap(2, kW, kH);
    pixel_store_calls.clear();
    {
      th::ImportPatch patch("opengl32.dll", "glPixelStorei", reinterpret_cast<void*>(&record_pixel_store));
      real_pixel_store = reinterpret_cast<void(APIENTRY*)(GLenum, GLint)>(patch.original());
      swap(id, place_target(bitmap, 0, 0, kW, kH));
      finish(id);
    }
    const size_t used = flags == 4 ? 5 : 4;
    ASSERT_EQ(pixel_store_calls.size(), 2 * used);
    for (size_t i = 0; i < used; ++i) {
      EXPECT_EQ(pixel_store_calls[i].first, odd[i].first);
      EXPECT_EQ(pixel_store_calls[used + i], odd[i]);
    }
    expect_pack_state(odd);
    GLint bound = -1;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), own);
    EXPECT_TRUE(holds(bitmap, p, 0, 0, kW, kH));

    framebuffer_entry_points.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    framebuffer_entry_points.glDeleteBuffers(1, &own);
    for (const auto& [pname, value] : odd) glPixelStorei(pname, pname == GL_PACK_ALIGNMENT ? 4 : 0);
    free(id);
  }
}

// A core context renders into its framebuffer object as well, and reads back
// the same way.
TEST_F(OffscreenReadBackTest, CoreContextReadsBack) {
  const uint32_t id = create(5, kW, kH);
  ASSERT_TRUE(id);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_EQ(GLuint(bound), target(id).framebuffer);
  EXPECT_TRUE(target(id).core_profile);
  const Picture p = paint_with_clears(kW, kH, 0x203040, 0xFF8001, 0x1020F8);
  const Bitmap bitmap = make_bitmap(12, 11, 7);
  swap(id, place_target(bitmap, 1, 1, kW, kH));
  glFinish();
  execute_empty(id);
  EXPECT_EQ(target(id).fence, nullptr);
  EXPECT_TRUE(holds(bitmap, p, 1, 1, kW, kH));
}

// What an offscreen frame's capture shows is what its read-back delivers.
TEST_F(OffscreenReadBackTest, CaptureAndReadBackHoldTheSamePicture) {
  th::ScopedEnv env;
  const std::string dir = th::current_dir();
  env.set("VELLORAN_CAPTURE_DIR", dir.c_str());
  const uint32_t id = create(4, kW, kH);
  ASSERT_TRUE(id);
  draw_picture_legacy(make_picture(kW, kH, 80), kH);
  const Bitmap bitmap = make_bitmap(3, kW, kH, 0);  // B, G, R: the BMP's own pixel layout
  swap(id, place_target(bitmap, 0, 0, kW, kH));
  finish(id);

  const std::vector<uint8_t> bmp = file_bytes(dir + "\\context01_000.bmp");
  const size_t stride = (kW * 3 + 3) & ~size_t(3);
  ASSERT_EQ(bmp.size(), 54 + stride * kH);
  const std::vector<uint8_t> read_back = bitmap.bytes();
  for (int r = 0; r < kH; ++r) {
    // The capture is bottom-up, the bitmap top-down.
    const uint8_t* captured = &bmp[54 + stride * size_t(kH - 1 - r)];
    EXPECT_EQ(std::vector<uint8_t>(captured, captured + kW * 3),
              std::vector<uint8_t>(&read_back[size_t(r) * kW * 3], &read_back[size_t(r + 1) * kW * 3]))
        << "row " << r;
  }
}

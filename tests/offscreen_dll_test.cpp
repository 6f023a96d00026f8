// Offscreen read-back as an emulator drives it: the DLL's exports only, the
// pictures drawn with GL calls of our own while the library's context is
// current, the bitmaps read from emulated memory.
#include <climits>
#include "common/protocol.h"
#include "fixture.h"
#include "offscreen_support.h"

using namespace offscreen_test;

using OffscreenDllTest = LibraryTest;

TEST_F(OffscreenDllTest, LegacyAndCoreContextsDeliverTheirPictures) {
  const uint32_t legacy = lib.create(0, 0, 7, 3, kCreateOffscreen);
  ASSERT_TRUE(legacy);
  const Picture p1 = make_picture(7, 3, 90);
  draw_picture_legacy(p1, 3);
  const Bitmap b1 = make_bitmap(13, 10, 6);
  lib.swap(legacy, place_target(b1, -1, 2, 7, 3));
  EXPECT_TRUE(untouched(b1));
  glFinish();
  lib.execute(legacy, th::guest().alloc(4), 0);
  EXPECT_TRUE(holds(b1, p1, -1, 2, 7, 3));

  const uint32_t core = lib.create(0, 0, 5, 4, kCreateCore | kCreateOffscreen);
  ASSERT_TRUE(core);
  const Picture p2 = paint_with_clears(5, 4, 0x00FF00, 0xFF0000, 0x0000FF);
  const Bitmap b2 = make_bitmap(6, 5, 4);
  lib.swap(core, place_target(b2, 0, 0, 5, 4));
  lib.finish(core);
  EXPECT_TRUE(holds(b2, p2, 0, 0, 5, 4));
  EXPECT_TRUE(holds(b1, p1, -1, 2, 7, 3));
}

// A size no pack buffer can hold: the picture is dropped, never read past
// the buffer, and the log says that GL refused.
TEST_F(OffscreenDllTest, APictureThatCannotBeHeldIsDroppedWithAWord) {
  const uint32_t id = lib.create(0, 0, 7, 3, 4);
  ASSERT_TRUE(id);
  lib.move(id, 0, 0, INT_MAX, INT_MAX);
  EXPECT_FALSE(th::log_exists());
  const Bitmap b = make_bitmap(9, 8, 8);
  lib.swap(id, place_target(b, 0, 0, 8, 8));
  lib.finish(id);
  EXPECT_TRUE(untouched(b));
  EXPECT_TRUE(th::log_exists() && !th::log_lines().empty());
}

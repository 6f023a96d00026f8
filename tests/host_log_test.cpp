// The log file and vl_log, through the DLL.
#include <fstream>
#include "fixture.h"

using HostLogTest = LibraryTest;

TEST_F(HostLogTest, NothingLoggedMeansNoFile) {
  uint32_t id = lib.create(0, 0, 32, 32, 0);
  ASSERT_TRUE(id);
  uint32_t buffer = th::guest().alloc(16);
  lib.execute(id, buffer, 0);
  lib.swap(id);
  lib.swap(id);
  lib.free(id);
  EXPECT_FALSE(th::log_exists());
}

TEST_F(HostLogTest, TextsBecomeLinesAsTheyAre) {
  auto& g = th::guest();
  lib.log(g.place_text("first"));
  lib.log(g.place_text(""));
  lib.log(g.place_text("two\nlines"));
  lib.log(0);           // does not resolve: no line at all
  lib.log(0x00000010);  // nor does this
  lib.log(g.place_text("  spaces, tabs\t and 100% literal %s"));
  EXPECT_EQ(th::log_lines(), (std::vector<std::string>{"first", "", "two", "lines",
                                                        "  spaces, tabs\t and 100% literal %s"}));
}

TEST_F(HostLogTest, TextEndsWhereGuestMemoryEnds) {
  auto& g = th::guest();
  // No NUL before the end of the main region.
  uint32_t end = g.main_end();
  g.put_bytes(end - 3, "abc", 3);
  lib.log(end - 3);
  // No NUL before the two halves of the split region part in host memory.
  uint32_t seam = th::kSplitBase + th::kSplitSize;
  g.put_bytes(seam - 2, "de", 2);
  g.put_bytes(seam, "fg", 3);
  lib.log(seam - 2);
  // No NUL before the 32-bit space ends.
  g.put_bytes(0xFFFFFFFE, "hi", 2);
  lib.log(0xFFFFFFFE);
  EXPECT_EQ(th::log_lines(), (std::vector<std::string>{"abc", "de", "hi"}));
}

TEST_F(HostLogTest, FirstMessageTruncatesAnOldLog) {
  { std::ofstream("VelloranNGLog.txt") << "left by an earlier process\nand more\n"; }
  EXPECT_EQ(lib.log(th::guest().place_text("fresh")), 0u);
  EXPECT_EQ(th::log_lines(), std::vector<std::string>{"fresh"});
}

// Presentation: captures, profile lines and the GL error drain.
#include <GL/gl.h>
#include <GL/glu.h>
#include <fstream>
#include <iterator>
#include <regex>
#include "capture_support.h"
#include "common/protocol.h"
#include "env.h"
#include "fixture.h"
#include "host/context.h"
#include "host/present.h"
#include "host/profile.h"

namespace {


bool file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Fills a rectangle in GL window coordinates, whose origin is the bottom-left, by clearing through
// a scissor. Disabling the scissor afterwards lets later clears cover the whole buffer.
void fill(int x, int y, int w, int h, int r, int g, int b) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

// Appends x in little-endian byte order, the order in which BMP header fields are stored.
void le32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

}  // namespace

using HostPresentTest = LibraryTest;

TEST_F(HostPresentTest, CapturesEveryNthFrameAsBottomUpBmp) {
  th::ScopedEnv env;
  std::string dir = th::current_dir();
  env.set("VELLORAN_CAPTURE_DIR", dir.c_str());
  // Every third frame is captured. The label.txt written next makes the captures be named
  // shot_NNN.bmp.
  env.set("VELLORAN_CAPTURE_EVERY", "3");
  { std::ofstream("label.txt", std::ios::binary) << "shot"; }
  // 5 pixels of 3 bytes: rows padded from 15 to 16 bytes.
  uint32_t id = lib.create(0, 0, 5, 3, 0);
  ASSERT_TRUE(id);
  // A y of 0 is the bottom row and a y of 2 the top row, so the last two fills colour the top-left
  // and top-right pixels.
  fill(0, 0, 5, 3, 0xFF, 0, 0);     // red everywhere
  fill(0, 0, 5, 1, 0, 0, 0xFF);     // bottom row blue
  fill(0, 2, 1, 1, 0x12, 0x34, 0x56);
  fill(4, 2, 1, 1, 0, 0xFF, 0);     // top right green
  // The capture must leave the pack state and read buffer as it found them.
  expect_pack_state_kept({{GL_PACK_ALIGNMENT, 1}, {GL_PACK_ROW_LENGTH, 7}, {GL_PACK_SKIP_PIXELS, 2}},
                         [&] { lib.swap(id); });

  // The expected file: a 14-byte file header and a 40-byte info header put the pixels at offset
  // 54, and 3 rows of 16 bytes add 48, giving 102 bytes in all.
  std::vector<uint8_t> want = {'B', 'M'};
  le32(want, 54 + 48);
  le32(want, 0);
  le32(want, 54);
  le32(want, 40);
  // A positive height of 3 marks the rows as stored bottom-up.
  le32(want, 5);
  le32(want, 3);
  // One plane at 24 bits per pixel, then no compression, a 48-byte image, and four zero fields for
  // resolution and palette counts.
  want.insert(want.end(), {1, 0, 24, 0});
  le32(want, 0);
  le32(want, 48);
  for (int i = 0; i < 4; ++i) le32(want, 0);
  // Each pixel is stored as B, G, R, and one padding byte brings each row from 15 to 16 bytes.
  auto row = [&](std::initializer_list<std::array<uint8_t, 3>> rgb) {
    for (const auto& p : rgb) want.insert(want.end(), {p[2], p[1], p[0]});
    want.push_back(0);
  };
  const std::array<uint8_t, 3> red = {0xFF, 0, 0}, blue = {0, 0, 0xFF};
  // Rows appear bottom first: blue, then red, then the top row with its two marked corners.
  row({blue, blue, blue, blue, blue});
  row({red, red, red, red, red});
  row({{0x12, 0x34, 0x56}, red, red, red, {0, 0xFF, 0}});
  EXPECT_EQ(file_bytes(dir + "\\shot_000.bmp"), want);

  // Frames 0, 3 and 6 of seven.
  for (int i = 1; i < 7; ++i) lib.swap(id);
  // Captures are numbered by count, not by frame: frames 3 and 6 become shot_001 and shot_002, so
  // no shot_003 exists.
  EXPECT_TRUE(file_exists(dir + "\\shot_001.bmp"));
  EXPECT_TRUE(file_exists(dir + "\\shot_002.bmp"));
  EXPECT_FALSE(file_exists(dir + "\\shot_003.bmp"));
  EXPECT_EQ(file_bytes(dir + "\\shot_001.bmp").size(), 102u);
  EXPECT_FALSE(th::log_exists());
}

TEST_F(HostPresentTest, CaptureSettingsOfTheLatestCreationHoldForAllContexts) {
  th::ScopedEnv env;
  std::string dir = th::current_dir();
  // This context is created before the capture directory is set.
  uint32_t unnamed = lib.create(0, 0, 4, 4, 0);
  env.set("VELLORAN_CAPTURE_DIR", dir.c_str());
  uint32_t named = lib.create(0, 0, 4, 4, 0);
  ASSERT_TRUE(unnamed && named);
  lib.swap(unnamed);
  lib.swap(named);
  lib.swap(named);
  // A context made before capturing began has no name: the suffix alone.
  EXPECT_TRUE(file_exists(dir + "\\_000.bmp"));
  EXPECT_TRUE(file_exists(dir + "\\context01_000.bmp"));
  EXPECT_TRUE(file_exists(dir + "\\context01_001.bmp"));
  // After clearing the variable, one further creation turns capturing off for the existing named
  // context as well.
  env.set("VELLORAN_CAPTURE_DIR", nullptr);
  ASSERT_TRUE(lib.create(0, 0, 4, 4, 0));
  lib.swap(named);
  EXPECT_FALSE(file_exists(dir + "\\context01_002.bmp"));
}

TEST_F(HostPresentTest, ProfileLinesEveryThreeHundredFrames) {
  th::ScopedEnv env;
  env.set("VELLORAN_PROFILE", "1");
  uint32_t id = lib.create(0, 0, 8, 8, 0);
  ASSERT_TRUE(id);
  // Buffers of glFlush commands, 40 and 64 bytes long.
  th::CommandWriter flushes;
  for (int i = 0; i < 16; ++i) flushes.cmd(pass_through_op::glFlush);
  uint32_t buffer = flushes.place();
  // 900 buffers of 40 bytes, 36000 bytes in all, land before the first swap and count toward
  // frames 0-300. The single 64-byte buffer at frame 450 falls in frames 300-600.
  for (int i = 0; i < 900; ++i) lib.execute(id, buffer, 40);
  for (int frame = 0; frame < 600; ++frame) {
    if (frame == 450) lib.execute(id, buffer, 64);
    lib.swap(id);
  }
  lib.free(id);
  std::vector<std::string> lines = th::log_lines();
  // Two window lines, for frames 0-300 and 300-600, plus one lifetime line written when the
  // context is freed.
  ASSERT_EQ(lines.size(), 3u);
  const std::regex window_line(
      "Profile context: frames (\\d+)-(\\d+): (\\d+\\.\\d) fps; per frame (\\d+\\.\\d\\d) ms wall, "
      "(\\d+\\.\\d\\d) ms executing \\((\\d+) buffers, (\\d+) bytes\\), (\\d+\\.\\d\\d) ms "
      "presenting \\((\\d+\\.\\d\\d) starting read backs, (\\d+\\.\\d\\d) writing pictures\\), "
      "(-?\\d+\\.\\d\\d) ms elsewhere \\(68k\\)");
  const char* frames[2][2] = {{"0", "300"}, {"300", "600"}};
  // Per-frame values are integer quotients: 900 / 300 = 3 and 36000 / 300 = 120, while 1 / 300 and
  // 64 / 300 both give 0.
  const char* buffers[2][2] = {{"3", "120"}, {"0", "0"}};
  for (int i = 0; i < 2; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, window_line)) << lines[i];
    EXPECT_EQ(m[1], frames[i][0]);
    EXPECT_EQ(m[2], frames[i][1]);
    EXPECT_EQ(m[6], buffers[i][0]);  // 900 / 300, then 1 / 300
    EXPECT_EQ(m[7], buffers[i][1]);  // 36000 / 300, then 64 / 300
    double fps = std::stod(m[3]), wall = std::stod(m[4]), executing = std::stod(m[5]);
    double presenting = std::stod(m[8]), elsewhere = std::stod(m[11]);
    // fps times milliseconds per frame should come to about 1000. The tolerance allows for fps
    // printed to one decimal and wall time to two.
    EXPECT_NEAR(fps * wall, 1000.0, fps * 0.005 + wall * 0.05 + 1.0) << lines[i];
    EXPECT_NEAR(executing + presenting + elsewhere, wall, 0.02) << lines[i];
    // Nothing is read back or written as a picture here, so both sub-times are 0.00.
    EXPECT_EQ(m[9], "0.00");
    EXPECT_EQ(m[10], "0.00");
  }
  std::smatch m;
  // Lifetime totals: 900 + 1 buffers, and 36000 + 64 = 36064 bytes.
  ASSERT_TRUE(std::regex_match(
      lines[2], m, std::regex("Profile context: 901 buffers, 36064 bytes, (\\d+\\.\\d\\d\\d) s executing")))
      << lines[2];
}

// With no buffers executed, freeing logs no lifetime line, and a single swap makes no window line.
TEST_F(HostPresentTest, ProfilingWithoutBuffersLogsNoLifetimeLine) {
  th::ScopedEnv env;
  env.set("VELLORAN_PROFILE", "1");
  uint32_t id = lib.create(0, 0, 8, 8, 0);
  ASSERT_TRUE(id);
  lib.swap(id);
  lib.free(id);
  EXPECT_FALSE(th::log_exists());
}

TEST_F(HostPresentTest, GlErrorsAreDrainedOneLineEach) {
  uint32_t id = lib.create(0, 0, 8, 8, 0);
  ASSERT_TRUE(id);
  // Leaves a GL_INVALID_ENUM pending for the next swap to drain.
  glEnable(0xDEAD);
  lib.swap(id);
  lib.swap(id);  // nothing left
  // This produces both an invalid enum and a stack underflow before the next swap.
  glMatrixMode(0xBEEF);
  glPopMatrix();  // the modelview stack is at its bottom
  lib.swap(id);
  std::vector<std::string> lines = th::log_lines();
  const char* invalid_enum = reinterpret_cast<const char*>(gluErrorString(GL_INVALID_ENUM));
  ASSERT_TRUE(invalid_enum);
  // lines[0] comes from the first swap and lines[1] from the third. Any further lines can only be
  // the underflow.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], invalid_enum);
  EXPECT_EQ(lines[1], invalid_enum);
  // GL keeps one flag per kind of error at most; each comes out once.
  for (size_t i = 2; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], reinterpret_cast<const char*>(gluErrorString(GL_STACK_UNDERFLOW)));
  // After the drain, no error is left pending.
  GLenum pending = glGetError();
  EXPECT_EQ(pending, GLenum(GL_NO_ERROR));
}

// When GLU has no text for a code, gl_error_text still returns a line, the code in hex.
TEST(HostPresentText, UnknownGlErrorCodesStillGiveALine) {
  EXPECT_EQ(gl_error_text(GL_INVALID_VALUE),
            reinterpret_cast<const char*>(gluErrorString(GL_INVALID_VALUE)));
  std::string unknown = gl_error_text(0x1234);
  EXPECT_FALSE(unknown.empty());
  if (!gluErrorString(0x1234)) {
    EXPECT_EQ(unknown, "GL error 0x1234");
  }
}

TEST(HostPresentText, WindowProfileLineArithmetic) {
  // As the expected line shows, 3000 ticks at 1000 per second over 300 frames give 100.0 fps and
  // 10.00 ms a frame. 600, 300, 30 and 60 ticks give 2.00, 1.00, 0.10 and 0.20 ms, and 10 - 2 - 1
  // leaves 7.00. 36001 bytes / 300 truncates to 120.
  ProfileWindow w = {"game", 300, 1000, 4000, 600, 300, 900, 36001, 30, 60, 1000};
  EXPECT_EQ(window_profile_line(w),
            "Profile game: frames 0-300: 100.0 fps; per frame 10.00 ms wall, 2.00 ms executing (3 "
            "buffers, 120 bytes), 1.00 ms presenting (0.10 starting read backs, 0.20 writing "
            "pictures), 7.00 ms elsewhere (68k)");
  // With the counter at 0 and 300 frames in the window, the start is 0 - 300 in 32-bit unsigned
  // arithmetic, 4294966996.
  w.frame_counter = 0;  // the counter wrapped
  EXPECT_NE(window_profile_line(w).find("frames 4294966996-0: "), std::string::npos);
  std::string long_name(300, 'n');
  w.name = long_name.c_str();
  std::string line = window_profile_line(w);
  // The line is cut at 239 characters: the 8 of "Profile " plus the first 231 of the name, with
  // nothing after.
  EXPECT_EQ(line.size(), 239u);
  EXPECT_EQ(line, "Profile " + long_name.substr(0, 231));
}

TEST(HostPresentText, LifetimeProfileLine) {
  Context c;
  c.total_buffers = 5;
  c.total_bytes = 123;
  c.total_execute_ticks = 2500;
  // 2500 ticks at 1000 per second print as 2.500 s.
  EXPECT_EQ(lifetime_profile_line(c, 1000), "Profile context: 5 buffers, 123 bytes, 2.500 s executing");
  // The largest counts print in full as unsigned decimals.
  c.total_buffers = UINT32_MAX;
  c.total_bytes = UINT64_MAX;
  c.name = "shot-2";
  EXPECT_EQ(lifetime_profile_line(c, 1000),
            "Profile shot-2: 4294967295 buffers, 18446744073709551615 bytes, 2.500 s executing");
  c.name = std::string(200, 'x');
  std::string line = lifetime_profile_line(c, 1000);
  // 159 characters: 8 for "Profile " and 151 of the name.
  EXPECT_EQ(line.size(), 159u);
  EXPECT_EQ(line, "Profile " + c.name.substr(0, 151));
}

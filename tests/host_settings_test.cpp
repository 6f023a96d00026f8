// The five settings and the capture names.
#include <cstdlib>
#include <fstream>
#include "host/present.h"
#include "host_fixture.h"

// Expected values: leading whitespace is skipped, one sign may come right before the digits,
// reading stops at the first non-digit, text with no digits gives 0, and values past 32 bits
// clamp, so "2147483648" gives INT32_MAX and "-2147483649" gives INT32_MIN.
TEST(HostSettingsParse, Decimal) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},          {"42", 42},         {"-5", -5},          {"+7", 7},
      {" \t\n\v\f\r12", 12}, {"3x", 3},      {"x3", 0},           {"", 0},
      {"-", 0},          {"- 4", 0},         {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX}, {"-2147483649", INT32_MIN},
      {"99999999999999999999999", INT32_MAX}, {"-99999999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(HostSettingsParse, CaptureIntervalTraceAndTraceFrame) {
  const struct {
    const char* value;
    uint32_t interval;
  } intervals[] = {{nullptr, 1}, {"", 1}, {"0", 1}, {"-3", 1}, {"x", 1}, {"3x", 3}, {"3", 3},
                   {"99999999999", 2147483647u}};
  // Unset, empty, zero, negative and non-numeric values all fall back to 1, "3x" reads as 3, and
  // "99999999999" clamps to 2147483647.
  for (const auto& c : intervals)
    EXPECT_EQ(capture_interval_from(c.value), c.interval) << (c.value ? c.value : "(unset)");

  const struct {
    const char* value;
    bool on;
  } traces[] = {{nullptr, false}, {"", false}, {"0", false}, {"00", false}, {"01", false},
                {"1", true},      {"yes", true}, {" 0", true}};
  // In these cases the flag is off when the value is unset, empty or begins with '0', so "01" is
  // off while " 0", with a leading space, is on.
  for (const auto& c : traces) EXPECT_EQ(trace_from(c.value), c.on) << (c.value ? c.value : "(unset)");

  const struct {
    const char* value;
    int32_t frame;
  } frames[] = {{nullptr, -1}, {"", -1}, {"abc", 0}, {"-5", -5}, {"12", 12}, {" 7 ", 7}};
  // Unset and empty give -1, but any other text is parsed as a decimal, so "abc" gives frame 0,
  // not -1.
  for (const auto& c : frames)
    EXPECT_EQ(trace_frame_from(c.value), c.frame) << (c.value ? c.value : "(unset)");
}

TEST(HostSettingsParse, LabelKeepsLettersDigitsHyphensAndUnderscores) {
  EXPECT_EQ(label_from_line("My Game! 2"), "MyGame2");
  EXPECT_EQ(label_from_line("   "), "");
  EXPECT_EQ(label_from_line("a-b_c.d\r"), "a-b_cd");
  // Bytes above 0x7F are dropped, so only the ASCII 't' between them is kept.
  EXPECT_EQ(label_from_line("\xC3\xA9t\xC3\xA9"), "t");
}

TEST(HostSettingsParse, CaptureFileNames) {
  // The expected names are directory, backslash, label, underscore and the number padded to three
  // digits; 1000 and UINT32_MAX print in full, and an empty label still keeps the underscore.
  EXPECT_EQ(capture_file_name("C:\\caps", "game", 0), "C:\\caps\\game_000.bmp");
  EXPECT_EQ(capture_file_name("C:\\caps", "game-2", 42), "C:\\caps\\game-2_042.bmp");
  EXPECT_EQ(capture_file_name("d", "x", 999), "d\\x_999.bmp");
  EXPECT_EQ(capture_file_name("d", "x", 1000), "d\\x_1000.bmp");
  EXPECT_EQ(capture_file_name("d", "", 7), "d\\_007.bmp");
  EXPECT_EQ(capture_file_name("d", "x", UINT32_MAX), "d\\x_4294967295.bmp");
}

using HostSettingsTest = HostTest;

TEST_F(HostSettingsTest, EnvironmentIsReadAtEverySuccessfulCreation) {
  th::ScopedEnv env;
  env.set("VELLORAN_CAPTURE_DIR", th::current_dir().c_str());
  env.set("VELLORAN_CAPTURE_EVERY", "3x");
  env.set("VELLORAN_PROFILE", "");  // present, empty: still on
  env.set("VELLORAN_TRACE", "yes");
  env.set("VELLORAN_TRACE_FRAME", "abc");
  uint32_t a = create(0);
  ASSERT_TRUE(a);
  EXPECT_EQ(capture_directory, th::current_dir());
  EXPECT_EQ(capture_interval, 3u);
  EXPECT_TRUE(find_context(a)->profiling);
  EXPECT_EQ(find_context(a)->name, "context01");
  EXPECT_TRUE(trace_texture_commands);
  EXPECT_EQ(trace_frame, 0);

  // A failed creation reads nothing.
  env.set("VELLORAN_TRACE_FRAME", "9");
  // With the emulator window gone, creation fails; the window is rebuilt afterwards so that the
  // later creations succeed.
  th::destroy_emulator_window(window_);
  EXPECT_EQ(create(0), 0u);
  EXPECT_EQ(trace_frame, 0);
  // Still 1, so the failed creation did not count toward capture names.
  EXPECT_EQ(capture_context_counter, 1u);
  window_ = th::create_emulator_window(window_width, window_height);

  env.set("VELLORAN_CAPTURE_DIR", nullptr);
  env.set("VELLORAN_CAPTURE_EVERY", "5");
  env.set("VELLORAN_PROFILE", nullptr);
  env.set("VELLORAN_TRACE", "0");
  env.set("VELLORAN_TRACE_FRAME", "");
  uint32_t b = create(0);
  ASSERT_TRUE(b);
  EXPECT_EQ(capture_directory, "");
  EXPECT_EQ(capture_interval, 3u);  // kept: read only with a capture directory
  // With no capture directory, b gets no name and the counter does not move.
  EXPECT_EQ(capture_context_counter, 1u);
  EXPECT_FALSE(find_context(b)->profiling);
  EXPECT_EQ(find_context(b)->name, "");
  // Profiling is fixed for each context when it is created, so unsetting the variable leaves a's
  // flag on.
  EXPECT_TRUE(find_context(a)->profiling);
  EXPECT_FALSE(trace_texture_commands);
  EXPECT_EQ(trace_frame, -1);

  env.set("VELLORAN_CAPTURE_DIR", th::current_dir().c_str());
  env.set("VELLORAN_CAPTURE_EVERY", nullptr);
  env.set("VELLORAN_TRACE_FRAME", "-5");
  uint32_t c = create(0);
  ASSERT_TRUE(c);
  // With a directory set and VELLORAN_CAPTURE_EVERY unset, the interval goes back to 1 instead of
  // keeping 3.
  EXPECT_EQ(capture_interval, 1u);
  // The number goes on from a's 01, because the unnamed b was not counted.
  EXPECT_EQ(find_context(c)->name, "context02");
  EXPECT_EQ(trace_frame, -5);
}

TEST_F(HostSettingsTest, CaptureNamesCountContextsWithTheSameLabel) {
  capture_directory = th::current_dir();
  const char* const names[] = {"game", "game-2", "game-3", "gamer", "game_x", "other-game"};
  std::vector<Context*> fake;
  // Each fake record sits under id 1000 + i only while make_capture_name runs, and it is taken out
  // of the registry before it is deleted.
  auto name_with_registered = [&](std::initializer_list<int> registered) {
    // Records without GL: only their names are looked at.
    for (int i : registered) {
      Context* c = new Context();
      c->name = names[i];
      context_registry[1000 + i] = c;
      fake.push_back(c);
    }
    std::string name = make_capture_name();
    for (int i : registered) context_registry.erase(1000 + i);
    for (Context* c : fake) delete c;
    fake.clear();
    return name;
  };
  {
    // Only the first line is used, and its trailing "\r" is dropped, so the label is "game".
    std::ofstream("label.txt", std::ios::binary) << "game\r\nsecond line\n";
  }
  EXPECT_EQ(name_with_registered({}), "game");
  EXPECT_EQ(name_with_registered({0}), "game-2");
  EXPECT_EQ(name_with_registered({0, 1}), "game-3");
  // Counted, not searched for a free number.
  EXPECT_EQ(name_with_registered({1, 2}), "game-3");
  // gamer, game_x and other-game do not count as the label, so the bare label comes back.
  EXPECT_EQ(name_with_registered({3, 4, 5}), "game");

  {
    std::ofstream("label.txt", std::ios::binary) << "My Game! 2";
  }
  EXPECT_EQ(name_with_registered({}), "MyGame2");
  {
    // A first line that is only spaces gives an empty label, so the name falls back to the
    // numbered form.
    std::ofstream("label.txt", std::ios::binary) << "   \nlater";
  }
  capture_context_counter = 7;
  EXPECT_EQ(name_with_registered({}), "context07");
  {
    std::ofstream("label.txt", std::ios::binary);
  }
  capture_context_counter = 100;
  // The counter is padded to two digits, so 100 prints all three.
  EXPECT_EQ(name_with_registered({}), "context100");
  DeleteFileA("label.txt");
  capture_context_counter = 1;
  EXPECT_EQ(name_with_registered({}), "context01");
}

TEST_F(HostSettingsTest, LabelledContextsAreNamedInTurn) {
  th::ScopedEnv env;
  env.set("VELLORAN_CAPTURE_DIR", th::current_dir().c_str());
  { std::ofstream("label.txt", std::ios::binary) << "game"; }
  uint32_t a = create(0);
  uint32_t b = create(0);
  uint32_t c = create(0);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(find_context(a)->name, "game");
  EXPECT_EQ(find_context(b)->name, "game-2");
  EXPECT_EQ(find_context(c)->name, "game-3");
  free(a);
  // After a is freed, two contexts named game remain, so the new one repeats game-3, and the
  // counter reaches 4 after four named creations.
  EXPECT_EQ(find_context(create(0))->name, "game-3");
  EXPECT_EQ(capture_context_counter, 4u);
}

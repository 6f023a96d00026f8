// The profile lines of profiling contexts.
#pragma once
#include <cstdint>
#include <string>

struct Context;

// "Profile NAME: N buffers, N bytes, S s executing", at most 159 characters.
std::string lifetime_profile_line(const Context& context, int64_t frequency);

// The line of a 300-frame window ending at tick `now`, at most 239 characters.
struct ProfileWindow {
  const char* name;
  uint32_t frame_counter;  // after this frame's increment
  int64_t start_tick;
  int64_t now;
  int64_t execute_ticks;
  int64_t present_ticks;
  uint32_t buffers;
  uint64_t bytes;
  int64_t read_back_start_ticks;
  int64_t picture_write_ticks;
  int64_t frequency;
};
std::string window_profile_line(const ProfileWindow& window);

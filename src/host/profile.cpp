/*
 * Turns profiling counters into two log lines: one from a context's running totals, one from a
 * ProfileWindow covering the last 300 frames. Tick counts become time by dividing by the tick
 * frequency. Each line is written by snprintf into a fixed stack buffer, which cuts off any longer
 * text.
 */
#include "host/profile.h"
#include <cstdio>
#include "host/context.h"

std::string lifetime_profile_line(const Context& context, int64_t frequency) {
  char line[160];
  // Executing seconds are total ticks over frequency, e.g. 25,000,000 ticks at 10,000,000 per
  // second print 2.500 s.
  std::snprintf(line, sizeof line, "Profile %s: %lu buffers, %llu bytes, %.3f s executing",
                profile_name(context), static_cast<unsigned long>(context.total_buffers),
                static_cast<unsigned long long>(context.total_bytes),
                double(context.total_execute_ticks) / double(frequency));
  return line;
}

std::string window_profile_line(const ProfileWindow& w) {
  const double f = double(w.frequency);
  // E.g. 5,000,000 ticks at 10,000,000 per second give 0.5 s, so 600.0 fps and 1.67 ms of wall
  // time per frame.
  const double seconds = double(w.now - w.start_tick) / f;
  // Every figure is per frame of the 300-frame window.
  auto per_frame_ms = [f](int64_t ticks) { return double(ticks) / f * 1000.0 / 300.0; };
  char line[240];
  // Buffer and byte averages use integer division and drop the remainder.
  std::snprintf(line, sizeof line,
                "Profile %s: frames %lu-%lu: %.1f fps; per frame %.2f ms wall, %.2f ms executing "
                "(%lu buffers, %llu bytes), %.2f ms presenting (%.2f starting read backs, %.2f "
                "writing pictures), %.2f ms elsewhere (68k)",
                w.name, static_cast<unsigned long>(w.frame_counter - 300u),
                static_cast<unsigned long>(w.frame_counter), 300.0 / seconds,
                1000.0 * seconds / 300.0, per_frame_ms(w.execute_ticks),
                static_cast<unsigned long>(w.buffers / 300u),
                static_cast<unsigned long long>(w.bytes / 300u), per_frame_ms(w.present_ticks),
                per_frame_ms(w.read_back_start_ticks), per_frame_ms(w.picture_write_ticks),
                (seconds - double(w.execute_ticks + w.present_ticks) / f) * 1000.0 / 300.0);
  return line;
}

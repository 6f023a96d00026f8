/*
 * Reads the environment into process-wide capture and trace settings, and into the new context's
 * profiling flag and capture name. read_settings is the entry. When a capture directory is set, it
 * bumps the context counter before naming, so the counter already counts this context. Numbers go
 * through parse_decimal.
 */
#include "host/settings.h"
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include "host/context.h"
#include "w3d/processor.h"

std::string capture_directory;
uint32_t capture_interval = 1;
uint32_t capture_context_counter = 0;
int32_t trace_frame = -1;

int32_t parse_decimal(const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Accumulate in 64 bits and stop growing once past the 32-bit range.
  int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (magnitude <= INT64_C(0x80000000)) magnitude = magnitude * 10 + (*p - '0');
  int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

uint32_t capture_interval_from(const char* value) {
  if (!value) return 1;
  int32_t n = parse_decimal(value);
  // Zero, negative or digitless values give 1, so this function never returns an interval of 0.
  return n > 0 ? uint32_t(n) : 1;
}

// Any non-empty value not starting with '0' turns tracing on, so "0" and "05" both leave it off.
bool trace_from(const char* value) { return value && value[0] != '\0' && value[0] != '0'; }

int32_t trace_frame_from(const char* value) {
  // Missing or empty means no traced frame (-1); text with no digits parses to 0, frame 0.
  if (!value || value[0] == '\0') return -1;
  return parse_decimal(value);
}

std::string label_from_line(const std::string& line) {
  std::string label;
  for (char c : line)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_')
      label += c;
  return label;
}

std::string make_capture_name() {
  std::string line;
  {
    std::ifstream in(capture_directory + "\\label.txt", std::ios::in | std::ios::binary);
    if (in) std::getline(in, line);
  }
  std::string label = label_from_line(line);
  if (label.empty()) {
    char name[32];
    // Without a usable label the running counter names it, e.g. context03 for the third capturing
    // creation.
    std::snprintf(name, sizeof name, "context%02u", unsigned(capture_context_counter));
    return name;
  }
  // Names are counted, not searched for a free number.
  std::string prefix = label + "-";
  int count = 0;
  for (const auto& entry : context_registry) {
    if (!entry.second) continue;
    const std::string& name = entry.second->name;
    // A context counts when its name equals the label or starts with label plus '-'. With "scene"
    // and "scene-2" registered, the count is 2 and the new name is "scene-3".
    if (name == label || name.compare(0, prefix.size(), prefix) == 0) ++count;
  }
  if (count == 0) return label;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%d", count + 1);
  return label + suffix;
}

void read_settings(Context& context) {
  const char* dir = std::getenv("VELLORAN_CAPTURE_DIR");
  capture_directory = dir ? dir : "";
  if (!capture_directory.empty()) {
    ++capture_context_counter;
    context.name = make_capture_name();
    capture_interval = capture_interval_from(std::getenv("VELLORAN_CAPTURE_EVERY"));
  }
  context.profiling = std::getenv("VELLORAN_PROFILE") != nullptr;
  trace_texture_commands = trace_from(std::getenv("VELLORAN_TRACE"));
  trace_frame = trace_frame_from(std::getenv("VELLORAN_TRACE_FRAME"));
}

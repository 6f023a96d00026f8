// Settings from the environment, read at every successful context creation.
#pragma once
#include <cstdint>
#include <string>

struct Context;

// Process-wide: each successful creation replaces them for all contexts.
extern std::string capture_directory;  // empty: no capturing
extern uint32_t capture_interval;      // at least 1
extern uint32_t capture_context_counter;
extern int32_t trace_frame;            // -1: no frame is traced

// Reads the five variables into the process-wide settings and the new
// context (its profiling flag and capture name).
void read_settings(Context& context);

// atol's rules (leading white space, a sign, digits up to the first other
// character, no digits give 0), saturating outside the 32-bit range.
int32_t parse_decimal(const char* text);
uint32_t capture_interval_from(const char* value);  // null: not set
bool trace_from(const char* value);
int32_t trace_frame_from(const char* value);
// Keeps ASCII letters, digits, '-' and '_' of the first line.
std::string label_from_line(const std::string& line);
// The capture name of a new context, from "label.txt" in the capture
// directory and the names of the registered contexts.
std::string make_capture_name();

#include "host/gl33.h"
#include <cstring>

Gl33EntryPoints gl33_entry_points;

// In the order of the members of Gl33EntryPoints.
static const char* const kGl33Names[] = {
    "glCreateShader",       "glShaderSource",          "glCompileShader",
    "glGetShaderiv",        "glGetShaderInfoLog",      "glDeleteShader",
    "glCreateProgram",      "glAttachShader",          "glLinkProgram",
    "glGetProgramiv",       "glGetProgramInfoLog",     "glUseProgram",
    "glDeleteProgram",      "glGetUniformLocation",    "glUniform1i",
    "glUniform1f",          "glUniform3f",             "glUniform4f",
    "glUniformMatrix4fv",   "glGenVertexArrays",       "glBindVertexArray",
    "glDeleteVertexArrays", "glGenBuffers",            "glBindBuffer",
    "glBufferData",         "glDeleteBuffers",         "glVertexAttribPointer",
    "glEnableVertexAttribArray", "glGenerateMipmap"};
constexpr size_t kGl33Count = sizeof kGl33Names / sizeof kGl33Names[0];
static_assert(kGl33Count == 29, "the renderer's GL 3.3 entry points");
static_assert(sizeof(Gl33EntryPoints) == kGl33Count * sizeof(PROC), "one pointer per name, no gaps");

bool load_gl33_entry_points() {
  // Fetched into a set of our own: the shared set is replaced only when it
  // is complete, so a failed creation leaves other core contexts working.
  PROC found[kGl33Count];
  bool complete = true;
  for (size_t i = 0; i < kGl33Count; ++i) {
    found[i] = wglGetProcAddress(kGl33Names[i]);
    // Some drivers answer a small number instead of null for a missing name.
    intptr_t value = reinterpret_cast<intptr_t>(found[i]);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) complete = false;
  }
  if (!complete) return false;
  std::memcpy(&gl33_entry_points, found, sizeof found);
  return true;
}

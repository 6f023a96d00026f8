#include "host/gl33.h"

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
static_assert(sizeof kGl33Names / sizeof kGl33Names[0] == 29, "the renderer's GL 3.3 entry points");

bool load_gl33_entry_points() {
  // Fetched into a set of our own: the shared set is replaced only when it
  // is complete, so a failed creation leaves other core contexts working.
  Gl33EntryPoints found;
  if (!fetch_gl_entry_points(found, kGl33Names)) return false;
  gl33_entry_points = found;
  return true;
}

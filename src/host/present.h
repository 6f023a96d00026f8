// Pieces of presentation that tests reach directly.
#pragma once
#include <cstdint>
#include <string>
#include "common/gl.h"

// DIRECTORY\NAME_NNN.bmp, the number at least three digits.
std::string capture_file_name(const std::string& directory, const std::string& name,
                              uint32_t picture);
// What gluErrorString says for the code, or "GL error 0x..." when it has
// nothing to say.
std::string gl_error_text(GLenum code);
// Logs one line per pending GL error until GL reports none.
void drain_gl_errors();

// The renderer's two GLSL programs: the main one that stands in for the
// fixed-function pipeline, and the depth-only one behind the span drawing.
#pragma once
#include <cstdint>

extern const char* const kMainVertexSource;
extern const char* const kMainFragmentSource;
extern const char* const kDepthVertexSource;
extern const char* const kDepthFragmentSource;

// Returns the shader name also when compilation failed (after logging why):
// the link that uses it fails and reports too.
uint32_t compile_shader(uint32_t type, const char* source);
// 0 when linking failed (logged); the shader objects never outlive the program.
uint32_t link_program(const char* vertex_source, const char* fragment_source);

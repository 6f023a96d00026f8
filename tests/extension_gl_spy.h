// A recorder of the GL calls the library's linked code makes while drawing
// client arrays: the client-array set-up, the draws, the state queries of the
// dump and of the kept-array check, and the client-texture-unit selector of
// the extension record. Calls still reach GL.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct GlCall {
  std::string text;  // e.g. "glDrawArrays(0x4, 5, 3)", enumerations in hex
  // For a pointer call: the array as GL would read it at the following draw
  // (GL_FLOAT entries in floats, GL_UNSIGNED_BYTE entries in bytes).
  std::vector<float> floats;
  std::vector<uint8_t> bytes;
  // For glDrawElements: its GL_UNSIGNED_INT indices.
  std::vector<uint32_t> indices;
};

// Starts recording (redirecting this executable's imports of the recorded
// entry points and the client-texture-unit pointer of the extension record;
// needs a current GL context). With forward_draws false the two draw calls
// are recorded but not passed on, for draws too large to rasterise quickly.
void start_gl_spy(bool forward_draws = true);
// Stops recording and puts everything back.
void stop_gl_spy();
const std::vector<GlCall>& gl_spy_calls();
std::vector<std::string> gl_spy_texts();
// The calls that change what GL draws, in order: the texts without the state
// queries, and without client-unit selections that no array call follows
// (the kept-array check selects each unit only to ask about it).
std::vector<std::string> gl_spy_state_texts();
// The recorded call whose text starts with `prefix`, or null.
const GlCall* gl_spy_find(const std::string& prefix);

// Starts at construction, stops at destruction.
struct GlSpyScope {
  explicit GlSpyScope(bool forward_draws = true) { start_gl_spy(forward_draws); }
  ~GlSpyScope() { stop_gl_spy(); }
  GlSpyScope(const GlSpyScope&) = delete;
  GlSpyScope& operator=(const GlSpyScope&) = delete;
};

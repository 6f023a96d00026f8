#include "commands/extensions.h"
#include <iterator>
#include "commands/client_array_draw.h"
#include "common/protocol.h"

ExtensionEntryPoints extension_entry_points;

namespace {

// Exact word counts, header included, indexed by opcode - 0x9000.
constexpr uint32_t kWordCounts[] = {26, 2, 4, 2, 5};
static_assert(std::size(kWordCounts) == kLastExtensionOpcode - kClientArrayDrawOpcode + 1, "one count per opcode");

// In the order of the members of ExtensionFunctions.
const char* const kExtensionNames[] = {"glActiveTexture", "glClientActiveTexture",
                                       "glMultiTexCoord2f", "glBlendEquation",
                                       "glBlendFuncSeparate"};

// Only the two units the client-array draw knows are accepted.
bool accepted_unit(uint32_t unit) { return unit == GL_TEXTURE0 || unit == GL_TEXTURE1; }

}  // namespace

void load_extension_entry_points() {
  ExtensionEntryPoints& e = extension_entry_points;
  if (e.loaded) return;
  // Set first: a name the driver lacks is never asked for again.
  e.loaded = true;
  fetch_gl_entry_points(e.gl, kExtensionNames);
}

bool execute_gl_extension_command(const CommandView& command, uint32_t* result) {
  if (result) *result = 0;
  uint16_t opcode = command.opcode();
  if (opcode < kClientArrayDrawOpcode || opcode > kLastExtensionOpcode) return false;
  if (command.word_count != kWordCounts[opcode - kClientArrayDrawOpcode]) return false;

  const ExtensionFunctions& e = extension_entry_points.gl;
  switch (opcode) {
    case kClientArrayDrawOpcode:
      return draw_client_arrays(command);
    case kActiveTextureOpcode: {
      uint32_t unit = command.word(1);
      if (!accepted_unit(unit)) break;
      load_extension_entry_points();
      if (e.active_texture) e.active_texture(unit);
      break;
    }
    case kMultiTexCoordOpcode: {
      uint32_t unit = command.word(1);
      if (!accepted_unit(unit)) break;
      float s = command.f32(2), t = command.f32(3);
      load_extension_entry_points();
      if (e.multi_tex_coord_2f) e.multi_tex_coord_2f(unit, s, t);
      break;
    }
    case kBlendEquationOpcode:
      load_extension_entry_points();
      if (e.blend_equation) e.blend_equation(command.word(1));
      break;
    case kBlendFuncSeparateOpcode:
      load_extension_entry_points();
      if (e.blend_func_separate)
        e.blend_func_separate(command.word(1), command.word(2), command.word(3), command.word(4));
      break;
  }
  return true;
}

/*
 * Runs the extension commands, opcodes 0x9000 to 0x9004. Each is checked for an opcode in range
 * and an exact word count. The client-array draw goes to draw_client_arrays. The others fetch the
 * shared entry points on first need, then call the one they use if the driver has it.
 */
#include "commands/extensions.h"
#include <iterator>
#include "commands/client_array_draw.h"
#include "common/protocol.h"

// Zero-initialized as a global, so `loaded` starts false and every pointer starts null until the
// first fetch.
ExtensionEntryPoints extension_entry_points;

namespace {

// Exact word counts, header included, indexed by opcode - 0x9000.
constexpr uint32_t kWordCounts[] = {ClientArrayDrawWords::kWords, ActiveTextureWords::kWords,
                                    MultiTexCoordWords::kWords, BlendEquationWords::kWords,
                                    BlendFuncSeparateWords::kWords};
// Keeps kWordCounts indexable by any opcode that passes the range check in
// execute_gl_extension_command.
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
  // Zeroed first, so every false return below also leaves 0 in the slot.
  if (result) *result = 0;
  uint16_t opcode = command.opcode();
  // This range check must come before the kWordCounts lookup, which would otherwise index out of
  // bounds.
  if (opcode < kClientArrayDrawOpcode || opcode > kLastExtensionOpcode) return false;
  if (command.word_count != kWordCounts[opcode - kClientArrayDrawOpcode]) return false;

  const ExtensionFunctions& e = extension_entry_points.gl;
  switch (opcode) {
    case kClientArrayDrawOpcode:
      return draw_client_arrays(command);
    case kActiveTextureOpcode: {
      uint32_t unit = command.word(ActiveTextureWords::kUnit);
      // A refused unit skips the GL call but still returns true.
      if (!accepted_unit(unit)) break;
      load_extension_entry_points();
      if (e.active_texture) e.active_texture(unit);
      break;
    }
    case kMultiTexCoordOpcode: {
      uint32_t unit = command.word(MultiTexCoordWords::kUnit);
      if (!accepted_unit(unit)) break;
      float s = command.f32(MultiTexCoordWords::kS), t = command.f32(MultiTexCoordWords::kT);
      load_extension_entry_points();
      if (e.multi_tex_coord_2f) e.multi_tex_coord_2f(unit, s, t);
      break;
    }
    case kBlendEquationOpcode:
      load_extension_entry_points();
      if (e.blend_equation) e.blend_equation(command.word(BlendEquationWords::kMode));
      break;
    case kBlendFuncSeparateOpcode: {
      using W = BlendFuncSeparateWords;
      load_extension_entry_points();
      if (e.blend_func_separate)
        e.blend_func_separate(command.word(W::kSourceRgb), command.word(W::kDestinationRgb),
                              command.word(W::kSourceAlpha), command.word(W::kDestinationAlpha));
      break;
    }
  }
  // Also reached when a pointer is null or a unit is refused: only bad framing gives false.
  return true;
}

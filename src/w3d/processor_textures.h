// The W3D texture commands (0x8010 to 0x8015, 0x8021), colour-index palettes
// and the size checks of the images that GL reads from emulated memory.
#pragma once
#include <cstdint>
#include <vector>
#include "commands/command_view.h"

// Stands in for the palette of a texture name without a record. It never
// holds 256 entries, so whatever is expanded through it is (0, 0, 0, 0).
extern const std::vector<uint32_t> empty_palette;

// Gives the name's palette 256 entries read from `address`; nothing when the
// name has no record.
void load_texture_palette(const CommandView& view, uint32_t name, uint32_t address);

// RGBA bytes of a width × height image of 8-bit indices, rows `stride` bytes
// apart (0: the width). Empty when a side is 0 or less, or larger than
// `max_side` (GL's largest texture, which keeps the allocation bounded), or
// when the memory cannot be had.
std::vector<uint8_t> expand_indexed_texels(const CommandView& view,
                                           const std::vector<uint32_t>& palette,
                                           uint32_t address, int32_t width, int32_t height,
                                           int32_t stride, int32_t max_side);

// The unpack settings that decide how many bytes an upload reads, once the
// processor has set aside the skips (see processor_pixel_store.h). A
// negative value is one GL gave no answer for.
struct UnpackState {
  int32_t row_length;  // texels per row; 0: the image's width
  int32_t alignment;   // rows start on multiples of this many bytes
};

UnpackState current_unpack_state();

// The bytes from an image's first texel that GL may read for a width ×
// height upload: whole rows of the row length in force, the last one
// included, since a driver may copy whole rows, and at least the width of
// the image in the last row when the row length is shorter. 0 when it reads
// nothing; false when the size does not fit in 64 bits or a setting is
// unknown.
bool unpack_extent(const UnpackState& unpack, int32_t width, int32_t height,
                   uint32_t bytes_per_texel, uint64_t& bytes);

void w3d_create_texture(const CommandView& view, uint32_t* result);
void w3d_delete_texture(const CommandView& view, uint32_t* result);
void w3d_texture_filter(const CommandView& view, uint32_t* result);
void w3d_texture_env(const CommandView& view, uint32_t* result);
void w3d_texture_wrap(const CommandView& view, uint32_t* result);
void w3d_update_texture(const CommandView& view, uint32_t* result);
void w3d_chroma_key(const CommandView& view, uint32_t* result);

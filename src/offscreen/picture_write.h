// Writing a read-back picture into an emulated bitmap: clipping, row order,
// one resolved pointer per bitmap row and the pixel-format conversion. No GL.
#pragma once
#include <cstdint>
#include "offscreen/offscreen.h"

// `picture` holds width × height pixels of 4 bytes (B, G, R, A), rows packed,
// bottom row first, as the pack buffer holds them. Writes the part that
// `block` selects into the bitmap it names; codes outside 2 to 13 write
// nothing and resolve nothing. Bitmap rows end as if written one at a time
// from the top: where a short or wrapping bytes per row makes rows share
// bytes, those hold the later row's pixels.
void write_picture(const uint8_t* picture, int32_t width, int32_t height,
                   const ReadBackTarget& block, AddressResolver resolve);

// Pixel-store settings that the GL pass-through may leave on a core context
// (row length, skipped pixels and rows) would move or stretch what GL reads
// or writes for the processor's own transfers. They are set aside for one
// transfer and put back after it; in the usual case, all zero, this costs
// three queries.
#pragma once
#include "common/gl.h"

struct PixelStoreAside {
  GLenum names[3];
  GLint values[3];
};

// pack: the read settings (glReadPixels); otherwise the unpack settings.
PixelStoreAside set_pixel_store_aside(bool pack);
void restore_pixel_store(const PixelStoreAside& aside);

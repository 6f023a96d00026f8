#include "w3d/processor_pixel_store.h"
#include "w3d/renderer.h"

PixelStoreAside set_pixel_store_aside(bool pack) {
  PixelStoreAside aside = {
      {pack ? GLenum(GL_PACK_ROW_LENGTH) : GLenum(GL_UNPACK_ROW_LENGTH),
       pack ? GLenum(GL_PACK_SKIP_PIXELS) : GLenum(GL_UNPACK_SKIP_PIXELS),
       pack ? GLenum(GL_PACK_SKIP_ROWS) : GLenum(GL_UNPACK_SKIP_ROWS)},
      {0, 0, 0}};
  flush_batch();
  // A setting GL gives no answer for may be anything: it is set to 0 all the
  // same, and has no value to be put back to.
  for (int k = 0; k < 3; ++k) {
    aside.values[k] = gl_integer_or(aside.names[k], kNoAnswer);
    if (aside.values[k] != 0) glPixelStorei(aside.names[k], 0);
  }
  return aside;
}

void restore_pixel_store(const PixelStoreAside& aside) {
  flush_batch();
  for (int k = 0; k < 3; ++k)
    if (aside.values[k] > 0) glPixelStorei(aside.names[k], aside.values[k]);
}

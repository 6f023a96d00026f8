#include "w3d/processor_pixel_store.h"
#include "w3d/renderer.h"

PixelStoreAside set_pixel_store_aside(bool pack) {
  PixelStoreAside aside = {
      {pack ? GLenum(GL_PACK_ROW_LENGTH) : GLenum(GL_UNPACK_ROW_LENGTH),
       pack ? GLenum(GL_PACK_SKIP_PIXELS) : GLenum(GL_UNPACK_SKIP_PIXELS),
       pack ? GLenum(GL_PACK_SKIP_ROWS) : GLenum(GL_UNPACK_SKIP_ROWS)},
      {0, 0, 0}};
  flush_batch();
  for (int k = 0; k < 3; ++k) {
    glGetIntegerv(aside.names[k], &aside.values[k]);
    if (aside.values[k] != 0) glPixelStorei(aside.names[k], 0);
  }
  return aside;
}

void restore_pixel_store(const PixelStoreAside& aside) {
  flush_batch();
  for (int k = 0; k < 3; ++k)
    if (aside.values[k] != 0) glPixelStorei(aside.names[k], aside.values[k]);
}

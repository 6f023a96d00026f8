#include "w3d/processor_textures.h"
#include <algorithm>
#include <new>
#include "common/gl.h"
#include "common/protocol.h"
#include "w3d/processor_memory.h"
#include "w3d/processor_pixel_store.h"
#include "w3d/processor_tables.h"
#include "w3d/renderer.h"
#include "w3d/renderer_textures.h"

const std::vector<uint32_t> empty_palette;

namespace {

constexpr uint32_t kColorIndexFormat = 1;
constexpr size_t kPaletteEntries = 256;

// 0 without a current GL context: then nothing is expanded.
int32_t max_texture_size() { return gl_integer_or(GL_MAX_TEXTURE_SIZE, 0); }

// The bytes from one row's first texel to the next row's under these
// settings; false when the size does not fit in 64 bits, or GL gave no
// setting (see current_unpack_state).
bool unpack_row_stride(const UnpackState& unpack, int32_t width, uint32_t bytes_per_texel,
                       uint64_t& stride) {
  if (unpack.row_length < 0 || unpack.alignment < 0) return false;
  uint64_t texels_per_row = unpack.row_length > 0 ? uint64_t(unpack.row_length) : uint64_t(width);
  uint64_t alignment = unpack.alignment > 1 ? uint64_t(unpack.alignment) : 1;
  uint64_t row_bytes;
  if (!checked_mul(texels_per_row, bytes_per_texel, row_bytes) ||
      !checked_add(row_bytes, alignment - 1, stride))
    return false;
  stride -= stride % alignment;
  return true;
}

const std::vector<uint32_t>& palette_of(uint32_t name) {
  const std::vector<uint32_t>* palette = find_texture_palette(name);
  return palette ? *palette : empty_palette;
}

// The guest image that GL is about to read through one pointer: null unless
// all the rows that the unpack settings make GL read are backed and
// contiguous.
const uint8_t* guest_image(AddressResolver resolve, uint32_t address, const UnpackState& unpack,
                           int32_t width, int32_t height, uint32_t bytes_per_texel) {
  uint64_t bytes;
  if (address == 0 || !unpack_extent(unpack, width, height, bytes_per_texel, bytes))
    return nullptr;
  return static_cast<const uint8_t*>(resolve_range(resolve, address, bytes));
}

// The expanded texels, or null when there are none or GL would read past
// them (an unpack alignment left behind by the GL pass-through).
const void* expanded_image(const std::vector<uint8_t>& texels, int32_t width, int32_t height) {
  uint64_t bytes;
  if (texels.empty() || !unpack_extent(current_unpack_state(), width, height, 4, bytes) ||
      bytes > texels.size())
    return nullptr;
  return texels.data();
}

}  // namespace

// Without an answer from GL nothing is known of how far it reads: the
// extents computed from such a state refuse, and no image is handed over.
UnpackState current_unpack_state() {
  UnpackState unpack;
  unpack.row_length = gl_integer_or(GL_UNPACK_ROW_LENGTH, kNoAnswer);
  unpack.alignment = gl_integer_or(GL_UNPACK_ALIGNMENT, kNoAnswer);
  return unpack;
}

bool unpack_extent(const UnpackState& unpack, int32_t width, int32_t height,
                   uint32_t bytes_per_texel, uint64_t& bytes) {
  bytes = 0;
  if (width <= 0 || height <= 0 || bytes_per_texel == 0) return true;
  uint64_t stride, before_last;
  if (!unpack_row_stride(unpack, width, bytes_per_texel, stride) ||
      !checked_mul(stride, uint64_t(height - 1), before_last))
    return false;
  // Rows shorter than the image is wide overlap, and the last one still
  // reaches a whole width.
  uint64_t last = std::max(stride, uint64_t(width) * bytes_per_texel);
  return checked_add(before_last, last, bytes);
}

void load_texture_palette(const CommandView& view, uint32_t name, uint32_t address) {
  std::vector<uint32_t>* palette = find_texture_palette(name);
  if (!palette) return;
  palette->resize(kPaletteEntries);
  for (uint32_t i = 0; i < kPaletteEntries; ++i)
    (*palette)[i] = guest_u32(view.resolve, address + 4 * i);
}

std::vector<uint8_t> expand_indexed_texels(const CommandView& view,
                                           const std::vector<uint32_t>& palette,
                                           uint32_t address, int32_t width, int32_t height,
                                           int32_t stride, int32_t max_side) {
  std::vector<uint8_t> texels;
  if (width <= 0 || height <= 0 || width > max_side || height > max_side) return texels;
  uint64_t bytes;
  // What a vector can hold, not SIZE_MAX: on x86 that is 2 GiB, and asking for
  // more throws something other than std::bad_alloc.
  if (!checked_mul(uint64_t(width) * uint64_t(height), 4, bytes) || bytes > texels.max_size())
    return texels;
  try {
    texels.assign(size_t(bytes), 0);
  } catch (const std::bad_alloc&) {
    return std::vector<uint8_t>();
  }
  if (palette.size() != kPaletteEntries) return texels;
  uint32_t row_stride = uint32_t(stride != 0 ? stride : width);
  uint8_t* out = texels.data();
  for (uint32_t r = 0; r < uint32_t(height); ++r) {
    for (uint32_t i = 0; i < uint32_t(width); ++i, out += 4) {
      uint32_t entry = palette[guest_u8(view.resolve, address + r * row_stride + i)];
      out[0] = uint8_t(entry >> 16);
      out[1] = uint8_t(entry >> 8);
      out[2] = uint8_t(entry);
      out[3] = uint8_t(entry >> 24);
    }
  }
  return texels;
}

void w3d_create_texture(const CommandView& view, uint32_t* result) {
  uint32_t format_number = view.word(W3dCreateTexture::kFormat);
  int32_t width = int32_t(view.word(W3dCreateTexture::kWidth));
  int32_t height = int32_t(view.word(W3dCreateTexture::kHeight));
  uint32_t texels = view.word(W3dCreateTexture::kTexels);
  uint32_t palette_address = view.word(W3dCreateTexture::kPalette);
  const W3dTextureFormat& format = w3d_texture_format(format_number);

  glPixelStorei(GL_UNPACK_SWAP_BYTES, format.swap ? 1 : 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  uint32_t name = 0;
  gen_textures(1, &name);
  bind_texture(GL_TEXTURE_2D, name);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);

  // GL refuses a side beyond its largest texture anyway, and some drivers
  // fail on the way to saying so: such an image is not handed over at all.
  int32_t max_side = max_texture_size();
  bool fits = width <= max_side && height <= max_side;
  PixelStoreAside aside = set_pixel_store_aside(false);
  if (format_number == kColorIndexFormat && palette_address != 0) {
    load_texture_palette(view, name, palette_address);
    std::vector<uint8_t> rgba =
        expand_indexed_texels(view, palette_of(name), texels, width, height, 0, max_side);
    if (fits)
      tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   expanded_image(rgba, width, height));
  } else if (fits) {
    tex_image_2d(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, format.gl_format, format.gl_type,
                 guest_image(view.resolve, texels, current_unpack_state(), width, height,
                             format.bytes_per_texel));
  }
  restore_pixel_store(aside);
  *result = name;
}

void w3d_delete_texture(const CommandView& view, uint32_t*) {
  uint32_t name = view.word(W3dDeleteTexture::kTexture);
  if (name != 0) delete_textures(1, &name);
}

// Filters are GL values, passed on unchecked.
void w3d_texture_filter(const CommandView& view, uint32_t*) {
  bind_texture(GL_TEXTURE_2D, view.word(W3dTextureFilter::kTexture));
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  int32_t(view.word(W3dTextureFilter::kMinFilter)));
  tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                  int32_t(view.word(W3dTextureFilter::kMagFilter)));
}

// The mode and colour are the renderer's, not the texture's: they apply to
// every texture drawn afterwards.
void w3d_texture_env(const CommandView& view, uint32_t*) {
  bind_texture(GL_TEXTURE_2D, view.word(W3dTextureEnv::kTexture));
  uint32_t mode;
  if (!w3d_lookup(kW3dTextureEnvModes, view.word(W3dTextureEnv::kMode), mode) || mode == 0) return;
  renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
  if (mode == GL_BLEND) {
    const float color[4] = {view.f32(W3dTextureEnv::kRed), view.f32(W3dTextureEnv::kGreen),
                            view.f32(W3dTextureEnv::kBlue), view.f32(W3dTextureEnv::kAlpha)};
    renderer_tex_env_fv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
  }
}

// A wrap mode of 0 leaves that axis alone; the border colour is always set.
void w3d_texture_wrap(const CommandView& view, uint32_t*) {
  bind_texture(GL_TEXTURE_2D, view.word(W3dTextureWrap::kTexture));
  const uint32_t wrap_s = view.word(W3dTextureWrap::kWrapS);
  const uint32_t wrap_t = view.word(W3dTextureWrap::kWrapT);
  if (wrap_s != 0) tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, int32_t(wrap_s));
  if (wrap_t != 0) tex_parameter_i(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, int32_t(wrap_t));
  const float border[4] = {
      view.f32(W3dTextureWrap::kBorderRed), view.f32(W3dTextureWrap::kBorderGreen),
      view.f32(W3dTextureWrap::kBorderBlue), view.f32(W3dTextureWrap::kBorderAlpha)};
  tex_parameter_fv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

namespace {

// The operand words of 0x8015.
struct SubImage {
  uint32_t name, format;
  int32_t x, y, width, height;
  uint32_t texels, row_bytes, palette;
};

// A sub-image of big-endian texels in rows `row_bytes` apart, read as GL
// would read it with that row length and the alignment in force, and handed
// to GL in host order, each row whole, under the unpack settings in force
// (the row length among them 0). Nothing is uploaded when the rows are not
// all backed, or the sub-image is larger than any texture.
void upload_swapped_sub_image(const CommandView& view, const SubImage& s,
                              const W3dTextureFormat& format) {
  const uint32_t b = format.bytes_per_texel;
  const UnpackState in_force = current_unpack_state();
  const UnpackState source = {int32_t(s.row_bytes / b), in_force.alignment};
  const int32_t max_side = max_texture_size();
  std::vector<uint8_t> swapped;
  uint64_t source_stride, stride, bytes;
  if (s.width > max_side || s.height > max_side ||
      !unpack_row_stride(source, s.width, b, source_stride) ||
      !unpack_row_stride(in_force, s.width, b, stride) ||
      !unpack_extent(in_force, s.width, s.height, b, bytes) || bytes > swapped.max_size())
    return;
  const uint8_t* texels = guest_image(view.resolve, s.texels, source, s.width, s.height, b);
  if (!texels) return;
  try {
    swapped.assign(size_t(bytes), 0);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (uint64_t r = 0; r < uint64_t(s.height); ++r) {
    const uint8_t* in = texels + r * source_stride;
    uint8_t* out = swapped.data() + r * stride;
    for (uint64_t i = 0; i < uint64_t(s.width) * b; i += b)
      for (uint32_t k = 0; k < b; ++k) out[i + k] = in[i + b - 1 - k];
  }
  tex_sub_image_2d(GL_TEXTURE_2D, 0, s.x, s.y, s.width, s.height, format.gl_format,
                   format.gl_type, swapped.data());
}

// Whether GL would take the sub-image into level 0 of the texture bound to
// GL_TEXTURE_2D: inside it, and the texture has storage. GL's own answer,
// since only GL knows which texture the bind left bound; a driver that gives
// none leaves 0 x 0, no storage.
bool fits_bound_texture(const SubImage& s) {
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  return width > 0 && height > 0 && s.x >= 0 && s.y >= 0 && s.width >= 0 && s.height >= 0 &&
         int64_t(s.x) + s.width <= width && int64_t(s.y) + s.height <= height;
}

// Runs with the pending batch drawn (the row of 0x8015 says so), so the
// pixel-store calls here need no draw of their own. A sub-image that GL
// would refuse costs nothing: its texels are not read, swapped or expanded,
// which from a small guest image could mean gigabytes of host memory.
void upload_sub_image(const CommandView& view, const SubImage& s) {
  const W3dTextureFormat& format = w3d_texture_format(s.format);
  const bool fits = fits_bound_texture(s);
  // A texture once loaded with a palette keeps expanding through it.
  const std::vector<uint32_t>* stored = find_texture_palette(s.name);
  if (s.format == kColorIndexFormat && (s.palette != 0 || (stored && !stored->empty()))) {
    if (s.palette != 0) load_texture_palette(view, s.name, s.palette);
    if (!fits) return;
    std::vector<uint8_t> rgba = expand_indexed_texels(view, palette_of(s.name), s.texels, s.width,
                                                      s.height, int32_t(s.row_bytes),
                                                      max_texture_size());
    const void* pixels = expanded_image(rgba, s.width, s.height);
    // A sub-image has no storage of its own to fill: without texels to read
    // there is nothing to upload, unless the size makes GL read none.
    if (pixels || s.width <= 0 || s.height <= 0)
      tex_sub_image_2d(GL_TEXTURE_2D, 0, s.x, s.y, s.width, s.height, GL_RGBA, GL_UNSIGNED_BYTE,
                       pixels);
    return;
  }

  // The swap setting stays as the format wants it, uploaded or not.
  glPixelStorei(GL_UNPACK_SWAP_BYTES, format.swap ? 1 : 0);
  if (!fits) return;
  uint32_t b = format.bytes_per_texel;
  bool row_length_set = s.row_bytes != 0 && b != 0 && s.row_bytes % b == 0;
  // Rows shorter than the sub-image is wide overlap. Some drivers swap such
  // an image into a buffer of their own that the row length sizes and write
  // past its end: its bytes are swapped here instead.
  if (format.swap && row_length_set && s.row_bytes / b < uint32_t(std::max(s.width, 0)) &&
      s.height > 0) {
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
    upload_swapped_sub_image(view, s, format);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, 1);
    return;
  }

  if (row_length_set) glPixelStorei(GL_UNPACK_ROW_LENGTH, int32_t(s.row_bytes / b));
  if (const void* pixels =
          guest_image(view.resolve, s.texels, current_unpack_state(), s.width, s.height, b))
    tex_sub_image_2d(GL_TEXTURE_2D, 0, s.x, s.y, s.width, s.height, format.gl_format,
                     format.gl_type, pixels);
  if (row_length_set) glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

}  // namespace

void w3d_update_texture(const CommandView& view, uint32_t*) {
  SubImage s;
  s.name = view.word(W3dUpdateTexture::kTexture);
  s.format = view.word(W3dUpdateTexture::kFormat);
  s.x = int32_t(view.word(W3dUpdateTexture::kX));
  s.y = int32_t(view.word(W3dUpdateTexture::kY));
  s.width = int32_t(view.word(W3dUpdateTexture::kWidth));
  s.height = int32_t(view.word(W3dUpdateTexture::kHeight));
  s.texels = view.word(W3dUpdateTexture::kTexels);
  s.row_bytes = view.word(W3dUpdateTexture::kRowBytes);
  s.palette = view.word(W3dUpdateTexture::kPalette);
  bind_texture(GL_TEXTURE_2D, s.name);
  PixelStoreAside aside = set_pixel_store_aside(false);
  upload_sub_image(view, s);
  restore_pixel_store(aside);
}

// Mode 1 switches the key off, 2 keeps only texels inside the bounds, 3
// discards them.
void w3d_chroma_key(const CommandView& view, uint32_t*) {
  uint32_t mode = view.word(W3dChromaKey::kMode);
  if (mode < 1 || mode > 3) return;
  set_texture_chroma_key(view.word(W3dChromaKey::kTexture), int32_t(mode - 1),
                         view.word(W3dChromaKey::kLow), view.word(W3dChromaKey::kHigh));
}

// The byte counts behind the pass-through's pointer arguments, computed from
// the command's own words and, for images and a few queries, from GL's state
// (pixel-store settings, map orders, pixel-map and texture sizes). All in
// 64-bit checked arithmetic: a count that does not fit skips the command.
#include "commands/passthrough_extents.h"
#include <algorithm>
#include <iterator>
#include "commands/passthrough_state_values.h"
#include "common/guest_memory.h"

namespace {

struct PnameCount {
  GLenum pname;
  uint32_t count;
};

struct PnameCounts {
  const PnameCount* rows;
  uint32_t size;
  uint32_t otherwise;  // an unknown pname: the most any pname of the call reaches
};

template <size_t N>
constexpr PnameCounts counts(const PnameCount (&rows)[N], uint32_t otherwise) {
  return {rows, uint32_t(N), otherwise};
}

constexpr PnameCount kFog[] = {{GL_FOG_COLOR, 4}, {GL_FOG_MODE, 1},  {GL_FOG_DENSITY, 1},
                               {GL_FOG_START, 1}, {GL_FOG_END, 1},   {GL_FOG_INDEX, 1}};
constexpr PnameCount kLightModel[] = {{GL_LIGHT_MODEL_AMBIENT, 4}, {GL_LIGHT_MODEL_LOCAL_VIEWER, 1},
                                      {GL_LIGHT_MODEL_TWO_SIDE, 1}, {GL_LIGHT_MODEL_COLOR_CONTROL, 1}};
constexpr PnameCount kLight[] = {{GL_AMBIENT, 4},
                                 {GL_DIFFUSE, 4},
                                 {GL_SPECULAR, 4},
                                 {GL_POSITION, 4},
                                 {GL_SPOT_DIRECTION, 3},
                                 {GL_SPOT_EXPONENT, 1},
                                 {GL_SPOT_CUTOFF, 1},
                                 {GL_CONSTANT_ATTENUATION, 1},
                                 {GL_LINEAR_ATTENUATION, 1},
                                 {GL_QUADRATIC_ATTENUATION, 1}};
constexpr PnameCount kMaterial[] = {{GL_AMBIENT, 4},  {GL_DIFFUSE, 4},   {GL_SPECULAR, 4},
                                    {GL_EMISSION, 4}, {GL_SHININESS, 1}, {GL_AMBIENT_AND_DIFFUSE, 4},
                                    {GL_COLOR_INDEXES, 3}};
constexpr PnameCount kTexEnv[] = {{GL_TEXTURE_ENV_MODE, 1}, {GL_TEXTURE_ENV_COLOR, 4}};
constexpr PnameCount kTexGen[] = {{GL_TEXTURE_GEN_MODE, 1}, {GL_OBJECT_PLANE, 4}, {GL_EYE_PLANE, 4}};
constexpr PnameCount kTexParameter[] = {{GL_TEXTURE_MAG_FILTER, 1}, {GL_TEXTURE_MIN_FILTER, 1},
                                        {GL_TEXTURE_WRAP_S, 1},     {GL_TEXTURE_WRAP_T, 1},
                                        {GL_TEXTURE_PRIORITY, 1},   {GL_TEXTURE_RESIDENT, 1},
                                        {GL_TEXTURE_BORDER_COLOR, 4}};
// Every texture level parameter is one value.
constexpr PnameCount kTexLevelParameter[] = {{GL_TEXTURE_WIDTH, 1}};

// Indexed by PnameTable.
constexpr PnameCounts kPnameTables[] = {
    counts(kFog, 4),     counts(kLightModel, 4),   counts(kLight, 4),         counts(kMaterial, 4),
    counts(kTexEnv, 4),  counts(kTexGen, 4),       counts(kTexParameter, 4),  counts(kTexLevelParameter, 1),
};

uint32_t count_of(const PnameCounts& table, GLenum pname) {
  for (uint32_t i = 0; i < table.size; ++i)
    if (table.rows[i].pname == pname) return table.rows[i].count;
  return table.otherwise;
}

// Bytes of one value of a GL data type in a list-name, index or pixel array;
// 0 for a type this library does not size.
uint32_t call_list_type_bytes(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_2_BYTES:
      return 2;
    case GL_3_BYTES:
      return 3;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_4_BYTES:
      return 4;
    default:
      return 0;
  }
}

uint32_t index_type_bytes(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_UNSIGNED_SHORT:
      return 2;
    case GL_UNSIGNED_INT:
      return 4;
    default:
      return 0;
  }
}

// Components of a client pixel format; 0 for one GL does not take.
uint32_t format_components(GLenum format) {
  switch (format) {
    case GL_COLOR_INDEX:
    case GL_STENCIL_INDEX:
    case GL_DEPTH_COMPONENT:
    case GL_RED:
    case GL_GREEN:
    case GL_BLUE:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_RED_INTEGER:
    case GL_GREEN_INTEGER:
    case GL_BLUE_INTEGER:
    case GL_ALPHA_INTEGER:
      return 1;
    case GL_LUMINANCE_ALPHA:
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_DEPTH_STENCIL:
      return 2;
    case GL_RGB:
    case GL_BGR:
    case GL_RGB_INTEGER:
    case GL_BGR_INTEGER:
      return 3;
    case GL_RGBA:
    case GL_BGRA:
    case GL_RGBA_INTEGER:
    case GL_BGRA_INTEGER:
    case GL_ABGR_EXT:
      return 4;
    default:
      return 0;
  }
}

struct PixelType {
  uint32_t bytes;  // of one component, or of a whole pixel when packed
  bool packed;
};

// 0 bytes: a type this library does not size (GL_BITMAP is sized apart).
PixelType pixel_type(GLenum type) {
  switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
      return {1, false};
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
      return {2, false};
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT:
      return {4, false};
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV:
      return {1, true};
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
      return {2, true};
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_24_8:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
      return {4, true};
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
      return {8, true};
    default:
      return {0, false};
  }
}

// The pixel-store settings that place an image in client memory, and the
// byte swap that must not meet overlapping rows (see client_image_bytes; 0:
// none, as GL swaps what it writes in place).
struct PixelStore {
  GLenum row_length, skip_rows, skip_pixels, alignment, image_height, skip_images;
  GLenum swap_bytes_unsafe_with_overlap;
};
constexpr PixelStore kUnpack = {GL_UNPACK_ROW_LENGTH,   GL_UNPACK_SKIP_ROWS,   GL_UNPACK_SKIP_PIXELS,
                                GL_UNPACK_ALIGNMENT,    GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES,
                                GL_UNPACK_SWAP_BYTES};
constexpr PixelStore kPack = {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,    GL_PACK_SKIP_PIXELS,
                              GL_PACK_ALIGNMENT,  GL_PACK_IMAGE_HEIGHT, GL_PACK_SKIP_IMAGES,
                              0};

struct Layout {
  uint64_t row_length, skip_rows, skip_pixels, alignment, image_height, skip_images;
};

// GL's current settings; false when GL gives none (negative is never valid).
bool read_layout(const PixelStore& store, bool three_d, Layout& out) {
  GLint row_length = gl_integer_or(store.row_length, kNoAnswer),
        skip_rows = gl_integer_or(store.skip_rows, kNoAnswer),
        skip_pixels = gl_integer_or(store.skip_pixels, kNoAnswer),
        alignment = gl_integer_or(store.alignment, kNoAnswer);
  GLint image_height = 0, skip_images = 0;
  if (three_d) {
    image_height = gl_integer_or(store.image_height, kNoAnswer);
    skip_images = gl_integer_or(store.skip_images, kNoAnswer);
  }
  if (row_length < 0 || skip_rows < 0 || skip_pixels < 0 || alignment < 1 || image_height < 0 || skip_images < 0)
    return false;
  out = {uint64_t(row_length), uint64_t(skip_rows), uint64_t(skip_pixels),
         uint64_t(alignment),  uint64_t(image_height), uint64_t(skip_images)};
  return true;
}

// a * b + c, checked.
bool mul_add(uint64_t a, uint64_t b, uint64_t c, uint64_t& out) {
  uint64_t product;
  return checked_mul(a, b, product) && checked_add(product, c, out);
}

bool round_up(uint64_t value, uint64_t alignment, uint64_t& out) {
  uint64_t padded;
  if (!checked_add(value, alignment - 1, padded)) return false;
  out = padded / alignment * alignment;
  return true;
}

// The bytes from the image's address to one past the last byte GL touches,
// as GL lays out width x height (x depth) pixels: rows of row_length (or
// width) pixels padded to the alignment, after the skipped images, rows and
// pixels. Bitmaps count bits, eight pixels a byte.
bool image_bytes(const Layout& layout, uint64_t width, uint64_t height, uint64_t depth, bool bitmap,
                 uint64_t pixel_bytes, uint64_t& bytes) {
  if (width == 0 || height == 0 || depth == 0) return bytes = 0, true;
  uint64_t pixels_per_row = layout.row_length ? layout.row_length : width;
  uint64_t row, last_row;
  if (bitmap) {
    if (!round_up(pixels_per_row / 8 + (pixels_per_row % 8 != 0), layout.alignment, row)) return false;
    uint64_t end_pixel;
    if (!checked_add(layout.skip_pixels, width, end_pixel)) return false;
    last_row = end_pixel / 8 + (end_pixel % 8 != 0);
  } else {
    uint64_t unpadded;
    if (!checked_mul(pixels_per_row, pixel_bytes, unpadded) || !round_up(unpadded, layout.alignment, row)) return false;
    uint64_t end_pixel;
    if (!checked_add(layout.skip_pixels, width, end_pixel) || !checked_mul(end_pixel, pixel_bytes, last_row))
      return false;
  }
  uint64_t rows_per_image = layout.image_height ? layout.image_height : height;
  uint64_t image, skipped, within;
  if (!checked_mul(rows_per_image, row, image)) return false;
  // Whole images and rows before the last row, then the last row's bytes.
  if (!mul_add(layout.skip_images + (depth - 1), image, 0, skipped)) return false;
  if (!checked_add(layout.skip_rows, height - 1, within) || !mul_add(within, row, last_row, within)) return false;
  return checked_add(skipped, within, bytes);
}

// True when a row of `width` pixels is longer than the distance between
// rows that the row length sets.
bool rows_overlap(const Layout& layout, uint64_t width, uint64_t pixel_bytes) {
  uint64_t unpadded, row, width_bytes;
  if (layout.row_length == 0 || layout.row_length >= width) return false;
  if (!checked_mul(layout.row_length, pixel_bytes, unpadded) || !round_up(unpadded, layout.alignment, row))
    return false;
  return checked_mul(width, pixel_bytes, width_bytes) && row < width_bytes;
}

// A client image of the given format and type; false for a combination that
// GL refuses without touching memory, or one it cannot be trusted with.
bool client_image_bytes(const PixelStore& store, int64_t width, int64_t height, int64_t depth, GLenum format,
                        GLenum type, bool three_d, uint64_t& bytes) {
  if (width < 0 || height < 0 || depth < 0) return false;
  uint32_t components = format_components(format);
  if (components == 0) return false;
  bool bitmap = type == GL_BITMAP;
  uint64_t pixel_bytes = 0;
  uint32_t swap_unit = 0;  // the bytes GL swaps as one value
  if (bitmap) {
    if (format != GL_COLOR_INDEX && format != GL_STENCIL_INDEX) return false;
  } else {
    PixelType t = pixel_type(type);
    if (t.bytes == 0) return false;
    pixel_bytes = t.packed ? t.bytes : uint64_t(t.bytes) * components;
    swap_unit = t.bytes;
  }
  Layout layout;
  if (!read_layout(store, three_d, layout)) return false;
  // A row length below the width makes the rows overlap. With bytes to swap,
  // a driver may swap such an image into a buffer of its own sized by the
  // row length and write past that buffer's end: refused.
  if (store.swap_bytes_unsafe_with_overlap && swap_unit > 1 &&
      rows_overlap(layout, uint64_t(width), pixel_bytes) &&
      gl_integer_or(store.swap_bytes_unsafe_with_overlap, kNoAnswer) != 0)
    return false;
  return image_bytes(layout, uint64_t(width), uint64_t(height), uint64_t(depth), bitmap, pixel_bytes, bytes);
}

// Values of one point of an evaluator map; 0 for no map of that family.
uint32_t map_values(GLenum target, GLenum first) {
  static constexpr uint32_t kValues[] = {4, 1, 3, 1, 2, 3, 4, 3, 4};  // COLOR_4 .. VERTEX_4
  return target >= first && target - first < 9 ? kValues[target - first] : 0;
}

// glGetTexImage: the level's size as GL reports it, for the targets that
// have one.
bool texture_level_bytes(const CommandView& command, const ExtentRule& rule, uint64_t& bytes) {
  GLenum target = command.word(rule.args[0]);
  GLint level = GLint(command.word(rule.args[1]));
  bool three_d = false;
  switch (target) {
    case GL_TEXTURE_3D:
    case GL_TEXTURE_2D_ARRAY:
    case GL_TEXTURE_CUBE_MAP_ARRAY:
      three_d = true;
      break;
    case GL_TEXTURE_1D:
    case GL_TEXTURE_2D:
    case GL_TEXTURE_1D_ARRAY:
    case GL_TEXTURE_RECTANGLE:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_X:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Y:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Z:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Z:
      break;
    default:
      return false;
  }
  // A level GL refuses makes these queries raise the same error glGetTexImage
  // would, and gives no size: the command is skipped, since nothing tells
  // how much GL would write.
  GLint width = kNoAnswer, height = kNoAnswer, depth = three_d ? kNoAnswer : 1;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_HEIGHT, &height);
  if (three_d) glGetTexLevelParameteriv(target, level, GL_TEXTURE_DEPTH, &depth);
  return client_image_bytes(kPack, width, height, depth, command.word(rule.args[2]), command.word(rule.args[3]),
                            three_d, bytes);
}

bool get_map_values(const CommandView& command, const ExtentRule& rule, uint64_t& count) {
  GLenum target = command.word(rule.args[0]);
  GLenum query = command.word(rule.args[1]);
  uint32_t values = map_values(target, GL_MAP1_COLOR_4);
  uint32_t dimensions = 1;
  if (values == 0) {
    values = map_values(target, GL_MAP2_COLOR_4);
    dimensions = 2;
  }
  if (values == 0) return false;
  switch (query) {
    case GL_ORDER:
      return count = dimensions, true;
    case GL_DOMAIN:
      return count = 2 * dimensions, true;
    case GL_COEFF: {
      GLint order[2] = {-1, 1};
      glGetMapiv(target, GL_ORDER, order);
      if (order[0] < 0 || order[1] < 0) return false;
      count = uint64_t(order[0]) * uint64_t(dimensions == 2 ? order[1] : 1) * values;
      return true;
    }
    default:
      return false;
  }
}

// Control points GL reads: `order` points `stride` values apart per
// dimension, `values` values each. A stride below a point or an order of 0
// is refused by GL.
bool map_points(const CommandView& command, const ExtentRule& rule, uint32_t dimensions, uint64_t& count) {
  uint32_t values = map_values(command.word(rule.args[0]), dimensions == 1 ? GL_MAP1_COLOR_4 : GL_MAP2_COLOR_4);
  if (values == 0) return false;
  count = values;
  for (uint32_t d = 0; d < dimensions; ++d) {
    int32_t stride = int32_t(command.word(rule.args[1 + 2 * d]));
    int32_t order = int32_t(command.word(rule.args[2 + 2 * d]));
    if (order < 1 || stride < int32_t(values)) return false;
    if (!mul_add(uint64_t(order - 1), uint64_t(stride), count, count)) return false;
  }
  return true;
}

// A GLsizei argument; GL refuses a negative one.
bool count_argument(uint32_t word, uint64_t& count) {
  int32_t n = int32_t(word);
  if (n < 0) return false;
  count = uint64_t(n);
  return true;
}

// The current size of the pixel map named in args[0].
bool pixel_map_size(const CommandView& command, const ExtentRule& rule, uint64_t& count) {
  GLenum map = command.word(rule.args[0]);
  if (map < GL_PIXEL_MAP_I_TO_I || map > GL_PIXEL_MAP_A_TO_A) return false;
  GLint size = gl_integer_or(map - GL_PIXEL_MAP_I_TO_I + GL_PIXEL_MAP_I_TO_I_SIZE, kNoAnswer);
  if (size < 0) return false;
  count = uint64_t(size);
  return true;
}

// The number of values behind a pointer whose extent is counted in values of
// rule.value_bytes each.
bool value_count(const CommandView& command, const ExtentRule& rule, uint64_t& count) {
  switch (rule.kind) {
    case ExtentKind::kFixed:
      count = rule.count;
      return true;
    case ExtentKind::kCountWord:
      return count_argument(command.word(rule.args[0]), count);
    case ExtentKind::kByPname:
      count = count_of(kPnameTables[rule.count], command.word(rule.args[0]));
      return true;
    case ExtentKind::kGetState:
      // A name outside the table is refused: GL never sees it.
      count = state_value_count(command.word(rule.args[0]));
      return count != 0;
    case ExtentKind::kPixelMapValues:
      return pixel_map_size(command, rule, count);
    case ExtentKind::kMap1:
      return map_points(command, rule, 1, count);
    case ExtentKind::kMap2:
      return map_points(command, rule, 2, count);
    case ExtentKind::kGetMap:
      return get_map_values(command, rule, count);
    default:
      return false;  // an extent not counted in values
  }
}

// glCallLists and glDrawElements: args[0] list names or indices of the type
// in args[1].
bool typed_list_bytes(const CommandView& command, const ExtentRule& rule, uint64_t& bytes) {
  uint64_t count;
  if (!count_argument(command.word(rule.args[0]), count)) return false;
  GLenum type = command.word(rule.args[1]);
  uint32_t type_bytes =
      rule.kind == ExtentKind::kCallLists ? call_list_type_bytes(type) : index_type_bytes(type);
  return type_bytes != 0 && checked_mul(count, type_bytes, bytes);
}

// A client image: width args[0], height args[1] (no parameter: one row),
// format args[2], type args[3], through the unpack or pack settings.
bool pixel_image_bytes(const CommandView& command, const ExtentRule& rule, uint64_t& bytes) {
  auto arg = [&](int i) { return command.word(rule.args[i]); };
  const PixelStore& store = rule.kind == ExtentKind::kImagePack ? kPack : kUnpack;
  return client_image_bytes(store, int32_t(arg(0)), rule.args[1] ? int32_t(arg(1)) : 1, 1, arg(2),
                            arg(3), false, bytes);
}

// A bitmap of width args[0] and height args[1], or a fixed square of
// rule.count, through the unpack or pack settings.
bool bitmap_bytes(const CommandView& command, const ExtentRule& rule, uint64_t& bytes) {
  int64_t width = rule.count, height = rule.count;
  if (!rule.count) {
    width = int32_t(command.word(rule.args[0]));
    height = int32_t(command.word(rule.args[1]));
    if (width < 0 || height < 0) return false;
  }
  Layout layout;
  if (!read_layout(rule.kind == ExtentKind::kBitmapPack ? kPack : kUnpack, false, layout))
    return false;
  return image_bytes(layout, uint64_t(width), uint64_t(height), 1, true, 0, bytes);
}

}  // namespace

uint32_t state_value_count(GLenum pname) {
  const StateValues* row = std::lower_bound(std::begin(kStateValues), std::end(kStateValues), pname,
                                            [](const StateValues& r, GLenum p) { return r.pname < p; });
  return row != std::end(kStateValues) && row->pname == pname ? row->count : 0;
}

bool pointer_extent(const CommandView& command, const ExtentRule& rule, uint64_t& bytes) {
  switch (rule.kind) {
    case ExtentKind::kFixed:
    case ExtentKind::kCountWord:
    case ExtentKind::kByPname:
    case ExtentKind::kGetState:
    case ExtentKind::kPixelMapValues:
    case ExtentKind::kMap1:
    case ExtentKind::kMap2:
    case ExtentKind::kGetMap: {
      uint64_t count;
      return value_count(command, rule, count) && checked_mul(count, rule.value_bytes, bytes);
    }
    case ExtentKind::kCallLists:
    case ExtentKind::kIndices:
      return typed_list_bytes(command, rule, bytes);
    case ExtentKind::kImageUnpack:
    case ExtentKind::kImagePack:
      return pixel_image_bytes(command, rule, bytes);
    case ExtentKind::kTexImagePack:
      return texture_level_bytes(command, rule, bytes);
    case ExtentKind::kBitmapUnpack:
    case ExtentKind::kBitmapPack:
      return bitmap_bytes(command, rule, bytes);
    case ExtentKind::kKeptArray:
    case ExtentKind::kOwnHandler:
      return bytes = 0, true;
  }
  return false;
}

PointerArgument resolve_pointer_argument(const CommandView& command, uint32_t word_index) {
  uint32_t address = command.word(word_index);
  const PassThroughEntry& entry = pass_through_table[command.opcode() - kFirstPassThroughOpcode];
  const ExtentRule* rule = nullptr;
  for (uint32_t i = 0; i < entry.extent_count; ++i)
    if (entry.extents[i].word == word_index) rule = &entry.extents[i];
  // Every pointer parameter has its rule (checked where the table is built).
  if (!rule) return {nullptr, false};

  if (rule->kind == ExtentKind::kKeptArray || rule->kind == ExtentKind::kOwnHandler)
    return {address ? command.resolve(address) : nullptr, true};
  if (address == 0 && rule->null_without_data) return {nullptr, true};
  uint64_t bytes;
  if (!pointer_extent(command, *rule, bytes)) return {nullptr, false};
  // Nothing to reach: GL takes the pointer without touching memory.
  if (bytes == 0) return {address ? command.resolve(address) : nullptr, true};
  if (address == 0) return {nullptr, false};
  void* host = resolve_range(command.resolve, address, bytes);
  return {host, host != nullptr};
}

#include "commands/client_array_draw.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include "commands/extensions.h"
#include "commands/passthrough_kept_arrays.h"
#include "common/be.h"
#include "common/gl.h"
#include "common/guest_memory.h"
#include "common/protocol.h"
#include "host/log.h"
#include "w3d/processor.h"
#include "w3d/renderer.h"

namespace {

// The four arrays in command order; every step and every dump line takes them so.
enum : int { kVertexArray, kColourArray, kTexture0Array, kTexture1Array, kArrayCount };

using DrawWords = ClientArrayDrawWords;
using DescriptorWords = ClientArrayDescriptorWords;
static_assert(int(DrawWords::kArrays) == kArrayCount, "one descriptor per array");

// ---------------------------------------------------------------------------
// Component types. Integers become the nearest float of their value, not
// normalised; only GL_UNSIGNED_BYTE arrays stay bytes (copied, not converted).

using ConvertFn = void (*)(const uint8_t* src, uint32_t stride, uint32_t n, uint32_t size, float* out);

template <float (*Read)(const uint8_t*), uint32_t Bytes>
void convert_floats(const uint8_t* src, uint32_t stride, uint32_t n, uint32_t size, float* out) {
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* element = src + size_t(i) * stride;
    for (uint32_t k = 0; k < size; ++k) *out++ = Read(element + k * Bytes);
  }
}

float read_i8(const uint8_t* p) { return float(int8_t(p[0])); }
float read_i16(const uint8_t* p) { return float(int16_t(load_be16(p))); }
float read_u16(const uint8_t* p) { return float(load_be16(p)); }
float read_i32(const uint8_t* p) { return float(int32_t(load_be32(p))); }
float read_u32(const uint8_t* p) { return float(load_be32(p)); }
float read_f32(const uint8_t* p) { return load_be_f32(p); }
float read_f64(const uint8_t* p) { return float(load_be_f64(p)); }
float read_first_byte(const uint8_t* p) { return float(p[0]); }

struct ComponentType {
  uint32_t gl_type;
  uint32_t bytes;
  ConvertFn convert;  // null: copied as bytes
};

constexpr ComponentType kComponentTypes[] = {
    {GL_BYTE, 1, convert_floats<read_i8, 1>},
    {GL_UNSIGNED_BYTE, 1, nullptr},
    {GL_SHORT, 2, convert_floats<read_i16, 2>},
    {GL_UNSIGNED_SHORT, 2, convert_floats<read_u16, 2>},
    {GL_INT, 4, convert_floats<read_i32, 4>},
    {GL_UNSIGNED_INT, 4, convert_floats<read_u32, 4>},
    {GL_FLOAT, 4, convert_floats<read_f32, 4>},
    {GL_DOUBLE, 8, convert_floats<read_f64, 8>},
};
// Any type not in the table: four bytes a component, of which the first counts.
constexpr ComponentType kOtherComponentType = {0, 4, convert_floats<read_first_byte, 4>};

const ComponentType& component_type(uint32_t type) {
  for (const ComponentType& t : kComponentTypes)
    if (t.gl_type == type) return t;
  return kOtherComponentType;
}

// An index element: unsigned; an 8-byte element counts by its first four bytes.
uint32_t read_index(const uint8_t* p, uint32_t bytes) {
  if (bytes == 1) return p[0];
  if (bytes == 2) return load_be16(p);
  return load_be32(p);
}

ClientArrayDescriptor decode_descriptor(const CommandView& command, int array) {
  uint32_t w = DrawWords::kFirstArray + uint32_t(array) * DrawWords::kArrayWords;
  ClientArrayDescriptor d;
  d.size = command.word(w + DescriptorWords::kSize);
  d.type = command.word(w + DescriptorWords::kType);
  d.stride = command.word(w + DescriptorWords::kStride);
  d.address = command.word(w + DescriptorWords::kAddress);
  d.enabled = command.word(w + DescriptorWords::kEnabled) != 0 && d.address != 0;
  return d;
}

// The inputs of one draw, decoded from its command, and the host copies of
// its arrays once they are converted.
struct ClientDraw {
  uint32_t mode = 0;
  uint32_t first = 0;
  uint32_t count = 0;
  uint32_t index_type = 0;  // 0: not indexed
  ClientArrayDescriptor descriptors[kArrayCount] = {};
  std::vector<uint32_t> indices;
  ConvertedClientArray arrays[kArrayCount];
  bool converted[kArrayCount] = {};
};

// ---------------------------------------------------------------------------
// GL set-up of one client array. The copies are tightly packed, so GL always
// gets stride 0.

void set_client_array(int array, bool enabled, uint32_t size, uint32_t type, const void* data) {
  static constexpr GLenum kClientStates[kArrayCount] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY,
                                                        GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY};
  if (array == kTexture0Array || array == kTexture1Array) {
    load_extension_entry_points();
    // Without it both texture arrays land on the current client unit, unit 1 last.
    if (extension_entry_points.gl.client_active_texture)
      extension_entry_points.gl.client_active_texture(array == kTexture0Array ? GL_TEXTURE0 : GL_TEXTURE1);
  }
  GLenum state = kClientStates[array];
  if (!enabled) {
    glDisableClientState(state);
    return;
  }
  glEnableClientState(state);
  switch (array) {
    case kVertexArray:
      glVertexPointer(GLint(size), type, 0, data);
      break;
    case kColourArray:
      glColorPointer(GLint(size), type, 0, data);
      break;
    default:
      glTexCoordPointer(GLint(size), type, 0, data);
      break;
  }
}

// ---------------------------------------------------------------------------
// The state dump of a traced draw: seven lines, each built in a buffer of 400
// characters (no line can fill it) and written whole.

struct DumpLine {
  char text[400];
  size_t length;
};

__attribute__((format(printf, 2, 3))) void append(DumpLine& line, const char* format, ...) {
  if (line.length >= sizeof line.text - 1) return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line.text + line.length, sizeof line.text - line.length, format, args);
  va_end(args);
  if (n > 0) line.length = std::min(sizeof line.text - 1, line.length + size_t(n));
}

void start_line(DumpLine& line, const char* text) {
  line.length = 0;
  line.text[0] = '\0';
  append(line, "%s", text);
}

void append_floats(DumpLine& line, const GLfloat* values, int n) {
  for (int i = 0; i < n; ++i) append(line, " %g", double(values[i]));
}

void trace_arrays(const ClientDraw& draw) {
  DumpLine line;
  start_line(line, "  arrays");
  for (const ClientArrayDescriptor& d : draw.descriptors)
    append(line, " [%u %u %X %u %X]", unsigned(d.enabled ? 1 : 0), unsigned(d.size), unsigned(d.type),
           unsigned(d.stride), unsigned(d.address));
  write_log_line(line.text);
}

// The first three vertices the draw reads, as the copies hold them.
void trace_vertices(const ClientDraw& draw) {
  DumpLine line;
  for (uint32_t v = 0; v < 3; ++v) {
    uint32_t vertex =
        draw.index_type != 0 ? (v < draw.count ? draw.indices[v] : 0) : draw.first + v;
    start_line(line, "");
    append(line, "  vertex %u:", unsigned(vertex));
    for (int a = 0; a < kArrayCount; ++a) {
      const ConvertedClientArray& c = draw.arrays[a];
      uint64_t size = draw.descriptors[a].size;
      uint64_t needed = (uint64_t(vertex) + 1) * size;
      const uint64_t start = uint64_t(vertex) * size;
      if (!c.floats.empty() && c.floats.size() >= needed)
        for (uint64_t k = 0; k < size; ++k) append(line, " %g", double(c.floats[size_t(start + k)]));
      else if (!c.bytes.empty() && c.bytes.size() >= needed)
        for (uint64_t k = 0; k < size; ++k) append(line, " %u", unsigned(c.bytes[size_t(start + k)]));
      append(line, " |");
    }
    write_log_line(line.text);
  }
}

void trace_matrix(const char* name, GLenum pname) {
  GLfloat matrix[16] = {};
  glGetFloatv(pname, matrix);
  DumpLine line;
  start_line(line, name);
  append_floats(line, matrix, 16);
  write_log_line(line.text);
}

void trace_fixed_function_state() {
  // Every receiving variable starts at 0, so a refused query prints 0.
  GLint colour_mask[4] = {};
  GLfloat alpha_ref = 0, depth_range[2] = {}, colour[4] = {};
  int blend = glIsEnabled(GL_BLEND);
  GLint blend_src = gl_integer_or(GL_BLEND_SRC, 0);
  GLint blend_dst = gl_integer_or(GL_BLEND_DST, 0);
  int alpha_test = glIsEnabled(GL_ALPHA_TEST);
  GLint alpha_func = gl_integer_or(GL_ALPHA_TEST_FUNC, 0);
  glGetFloatv(GL_ALPHA_TEST_REF, &alpha_ref);
  int depth_test = glIsEnabled(GL_DEPTH_TEST);
  GLint depth_func = gl_integer_or(GL_DEPTH_FUNC, 0);
  GLint depth_mask = gl_integer_or(GL_DEPTH_WRITEMASK, 0);
  glGetFloatv(GL_DEPTH_RANGE, depth_range);
  int cull = glIsEnabled(GL_CULL_FACE);
  int texture = glIsEnabled(GL_TEXTURE_2D);
  glGetIntegerv(GL_COLOR_WRITEMASK, colour_mask);
  glGetFloatv(GL_CURRENT_COLOR, colour);
  DumpLine line;
  start_line(line, "");
  append(line,
         "  state: blend %d (%X %X) alpha test %d (%X %g) depth test %d (%X, mask %d, range %g %g) cull %d "
         "texture %d colour mask %d%d%d%d current colour %g %g %g %g",
         blend, unsigned(blend_src), unsigned(blend_dst), alpha_test, unsigned(alpha_func), double(alpha_ref),
         depth_test, unsigned(depth_func), int(depth_mask), double(depth_range[0]), double(depth_range[1]), cull,
         texture, int(colour_mask[0]), int(colour_mask[1]), int(colour_mask[2]), int(colour_mask[3]),
         double(colour[0]), double(colour[1]), double(colour[2]), double(colour[3]));
  write_log_line(line.text);
}

void trace_client_draw(const ClientDraw& draw) {
  trace_arrays(draw);
  trace_vertices(draw);
  trace_matrix("  modelview", GL_MODELVIEW_MATRIX);
  trace_matrix("  projection", GL_PROJECTION_MATRIX);
  trace_fixed_function_state();
}

// Reads `count` indices (count at most kMaxClientArrayElements) and gives the
// number of elements they reach, or 0 when the index array does not resolve
// or an index is out of bounds.
uint32_t read_indices(const CommandView& command, uint32_t index_type, uint32_t count, std::vector<uint32_t>& out) {
  uint32_t bytes = client_array_component_bytes(index_type);
  auto* src = static_cast<const uint8_t*>(
      resolve_range(command.resolve, command.word(DrawWords::kIndices), uint64_t(count) * bytes));
  if (!src) return 0;
  out.resize(count);
  uint32_t largest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = read_index(src + size_t(i) * bytes, bytes);
    if (index >= kMaxClientArrayElements) return 0;
    out[i] = index;
    if (index > largest) largest = index;
  }
  return largest + 1;
}

ClientDraw decode_draw(const CommandView& command) {
  ClientDraw draw;
  draw.mode = command.word(DrawWords::kMode);
  draw.first = command.word(DrawWords::kFirst);
  draw.count = command.word(DrawWords::kCount);
  draw.index_type = command.word(DrawWords::kIndexType);
  for (int a = 0; a < kArrayCount; ++a) draw.descriptors[a] = decode_descriptor(command, a);
  return draw;
}

// Reads the indices and converts every enabled array, all from element 0 so
// that the copies line up with the indices and with `first`. False when the
// draw draws nothing: too many elements, an index array that does not serve,
// or a vertex array that cannot be converted. Throws std::bad_alloc when a
// copy cannot be made.
bool convert_arrays(const CommandView& command, ClientDraw& draw) {
  uint32_t n;
  if (draw.index_type != 0) {
    if (draw.count > kMaxClientArrayElements) return false;
    n = read_indices(command, draw.index_type, draw.count, draw.indices);
    if (n == 0) return false;
  } else {
    uint64_t end = uint64_t(draw.first) + draw.count;
    if (end > kMaxClientArrayElements) return false;
    n = uint32_t(end);
  }
  for (int a = 0; a < kArrayCount; ++a) {
    if (!draw.descriptors[a].enabled) continue;
    draw.converted[a] = convert_client_array(command, draw.descriptors[a], n, draw.arrays[a]);
    if (a == kVertexArray && !draw.converted[a]) return false;
  }
  return true;
}

// Points GL's four arrays at the copies (an array without one is disabled)
// and disables the arrays the command does not describe.
void point_gl_at_copies(const ClientDraw& draw) {
  for (int a = 0; a < kArrayCount; ++a) {
    const ConvertedClientArray& c = draw.arrays[a];
    bool bytes = !c.bytes.empty();
    const void* data = nullptr;
    if (draw.converted[a])
      data = bytes ? static_cast<const void*>(c.bytes.data()) : c.floats.data();
    set_client_array(a, draw.converted[a], draw.descriptors[a].size,
                     bytes ? GL_UNSIGNED_BYTE : GL_FLOAT, data);
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_INDEX_ARRAY);
  glDisableClientState(GL_EDGE_FLAG_ARRAY);
  client_arrays_changed();
}

// GL refuses some pointer calls (an unsigned-byte vertex array, a colour
// size of 2) and then keeps its earlier pointer enabled, and arrays the
// guest enabled beyond these four stay on: the draw goes ahead only when
// every array GL will read is one of the copies or backed guest memory.
bool gl_reads_only_known_arrays(AddressResolver resolve, const ClientDraw& draw) {
  if (has_current_renderer()) return true;
  HostBlock copies[kArrayCount] = {};
  for (int a = 0; a < kArrayCount; ++a) {
    const ConvertedClientArray& c = draw.arrays[a];
    if (!c.bytes.empty()) copies[a] = {c.bytes.data(), c.bytes.size()};
    else if (!c.floats.empty()) copies[a] = {c.floats.data(), c.floats.size() * sizeof(float)};
  }
  const std::vector<uint32_t>& indices = draw.indices;
  uint64_t last = uint64_t(draw.first) + draw.count - 1;
  if (draw.index_type != 0)
    last = indices.empty() ? 0 : *std::max_element(indices.begin(), indices.end());
  return client_arrays_allow(resolve, last, copies, kArrayCount);
}

}  // namespace

uint32_t client_array_component_bytes(uint32_t type) { return component_type(type).bytes; }

bool convert_client_array(const CommandView& command, const ClientArrayDescriptor& descriptor, uint32_t n,
                          ConvertedClientArray& out) {
  out.floats.clear();
  out.bytes.clear();
  uint32_t size = descriptor.size;
  if (size < 1 || size > 4 || n == 0) return false;
  const ComponentType& t = component_type(descriptor.type);
  // The exact stretch the conversion reads, resolved once as one block.
  uint64_t extent;
  if (!checked_mul(uint64_t(n) - 1, descriptor.stride, extent) ||
      !checked_add(extent, uint64_t(size) * t.bytes, extent))
    return false;
  auto* src = static_cast<const uint8_t*>(resolve_range(command.resolve, descriptor.address, extent));
  if (!src) return false;

  size_t entries = size_t(n) * size;
  if (!t.convert) {
    out.bytes.resize(entries);
    uint8_t* dst = out.bytes.data();
    for (uint32_t i = 0; i < n; ++i) std::memcpy(dst + size_t(i) * size, src + size_t(i) * descriptor.stride, size);
  } else {
    out.floats.resize(entries);
    t.convert(src, descriptor.stride, n, size, out.floats.data());
  }
  return true;
}

bool draw_client_arrays(const CommandView& command) {
  ClientDraw draw = decode_draw(command);
  if (draw.count == 0 || !draw.descriptors[kVertexArray].enabled) return true;
  try {
    if (!convert_arrays(command, draw)) return true;
  } catch (const std::bad_alloc&) {
    return true;  // a copy that cannot be made draws nothing
  }

  if (trace_current_buffer) trace_client_draw(draw);

  // The context's own client-array state comes back with the pop.
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  point_gl_at_copies(draw);
  if (gl_reads_only_known_arrays(command.resolve, draw)) {
    if (draw.index_type != 0)
      glDrawElements(draw.mode, GLsizei(draw.count), GL_UNSIGNED_INT, draw.indices.data());
    else
      glDrawArrays(draw.mode, GLint(draw.first), GLsizei(draw.count));
  }
  glPopClientAttrib();
  client_arrays_changed();
  return true;
}

// What GL reads behind the array pointers it keeps. The host pointers that
// GL holds are mapped back to the emulated addresses they came from (GL may
// restore an older one with glPopClientAttrib, so more than the latest are
// kept), and each draw checks the stretch that its elements reach in every
// enabled array through resolve_range, as if the guest had passed it then.
//
// GL's array state is read from GL, not mirrored: a refused pointer call
// leaves GL's old pointer, size and type, and only GL knows. It is read once
// after each change and kept per GL context, because glArrayElement runs
// between glBegin and glEnd, where GL answers no query.
#include "commands/passthrough_kept_arrays.h"
#include <cstdlib>
#include <cstring>
#include "commands/extensions.h"
#include "commands/passthrough_extents.h"
#include "commands/passthrough_handlers.h"
#include "common/gl.h"
#include "common/guest_memory.h"
#include "w3d/renderer.h"

namespace {

// ---------------------------------------------------------------------------
// Host pointers handed to GL as array pointers, with their guest addresses.
// Least recently used goes first when the table is full; a pointer that has
// gone makes the draws that need it draw nothing.

struct KeptPointer {
  const void* host;
  uint32_t address;
  uint64_t used;  // 0: a free row
};

constexpr size_t kKeptPointers = 256;
KeptPointer kept_pointers[kKeptPointers];
uint64_t use_clock = 0;

void remember_pointer(const void* host, uint32_t address) {
  KeptPointer* slot = &kept_pointers[0];
  for (KeptPointer& row : kept_pointers) {
    if (row.used && row.host == host) {
      slot = &row;
      break;
    }
    if (row.used < slot->used) slot = &row;
  }
  *slot = {host, address, ++use_clock};
}

bool address_of(const void* host, uint32_t& address) {
  for (KeptPointer& row : kept_pointers) {
    if (row.used && row.host == host) {
      row.used = ++use_clock;
      address = row.address;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// The client arrays of the fixed-function pipeline and how GL reports them.

struct ArrayQueries {
  GLenum capability;
  GLenum size;          // 0: always `fixed_size` components
  GLint fixed_size;
  GLenum type;          // 0: GLboolean
  GLenum stride;
  GLenum pointer;
  int since_version;    // GL version (major * 10 + minor) that has the array
};

constexpr ArrayQueries kArrays[] = {
    {GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, 0, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
     GL_VERTEX_ARRAY_POINTER, 11},
    {GL_NORMAL_ARRAY, 0, 3, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE, GL_NORMAL_ARRAY_POINTER, 11},
    {GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, 0, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE, GL_COLOR_ARRAY_POINTER,
     11},
    {GL_INDEX_ARRAY, 0, 1, GL_INDEX_ARRAY_TYPE, GL_INDEX_ARRAY_STRIDE, GL_INDEX_ARRAY_POINTER, 11},
    {GL_EDGE_FLAG_ARRAY, 0, 1, 0, GL_EDGE_FLAG_ARRAY_STRIDE, GL_EDGE_FLAG_ARRAY_POINTER, 11},
    // Nothing in the command stream sets these pointers, but a guest can
    // enable the arrays: GL would then read through null.
    {GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_SIZE, 0, GL_SECONDARY_COLOR_ARRAY_TYPE,
     GL_SECONDARY_COLOR_ARRAY_STRIDE, GL_SECONDARY_COLOR_ARRAY_POINTER, 14},
    {GL_FOG_COORD_ARRAY, 0, 1, GL_FOG_COORD_ARRAY_TYPE, GL_FOG_COORD_ARRAY_STRIDE, GL_FOG_COORD_ARRAY_POINTER,
     14},
};
constexpr ArrayQueries kTexCoordArray = {GL_TEXTURE_COORD_ARRAY,        GL_TEXTURE_COORD_ARRAY_SIZE,   0,
                                         GL_TEXTURE_COORD_ARRAY_TYPE,   GL_TEXTURE_COORD_ARRAY_STRIDE,
                                         GL_TEXTURE_COORD_ARRAY_POINTER, 11};
constexpr int kMaxTextureUnits = 32;
constexpr int kMaxEnabledArrays = int(sizeof kArrays / sizeof kArrays[0]) + kMaxTextureUnits;

// Bytes of one element; 0 for a combination this library does not size.
uint32_t element_bytes(GLint size, GLenum type) {
  switch (type) {
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
      return 4;
    default:
      break;
  }
  uint32_t components = size == GL_BGRA ? 4 : (size >= 1 && size <= 4 ? uint32_t(size) : 0);
  switch (type) {
    case 0:  // edge flags
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return components;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
      return components * 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
    case GL_FIXED:
      return components * 4;
    case GL_DOUBLE:
      return components * 8;
    default:
      return 0;
  }
}

struct EnabledArray {
  const void* pointer;
  uint32_t address;   // of the pointer, when `known`
  bool known;         // the pointer is one the guest passed
  uint32_t element;   // bytes of one element, 0 when unknown
  uint32_t step;      // bytes from one element to the next
};

// The enabled arrays of one GL context as GL last reported them.
struct Snapshot {
  HGLRC context;
  bool valid;
  uint64_t used;
  int count;
  EnabledArray arrays[kMaxEnabledArrays];
};

constexpr size_t kSnapshots = 8;
Snapshot snapshots[kSnapshots];

Snapshot& current_snapshot() {
  HGLRC context = wglGetCurrentContext();
  Snapshot* slot = &snapshots[0];
  for (Snapshot& s : snapshots) {
    if (s.used && s.context == context) {
      s.used = ++use_clock;
      return s;
    }
    if (s.used < slot->used) slot = &s;
  }
  slot->context = context;
  slot->valid = false;
  slot->used = ++use_clock;
  return *slot;
}

int gl_version() {
  const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!text) return 11;
  char* end = nullptr;
  long major = std::strtol(text, &end, 10);
  long minor = end && *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
  return int(major * 10 + (minor > 9 ? 9 : minor));
}

// Appends the array if GL has it enabled; false when GL gives no answer.
bool read_array(const ArrayQueries& q, Snapshot& s) {
  GLint enabled = gl_integer_or(q.capability, kNoAnswer);
  if (enabled < 0) return false;
  if (!enabled) return true;
  GLint size = q.size ? gl_integer_or(q.size, kNoAnswer) : q.fixed_size;
  GLint type = q.type ? gl_integer_or(q.type, kNoAnswer) : 0;
  GLint stride = gl_integer_or(q.stride, kNoAnswer);
  if (size < 0 || type < 0 || stride < 0) return false;
  GLvoid* pointer = nullptr;
  glGetPointerv(q.pointer, &pointer);
  EnabledArray& a = s.arrays[s.count++];
  a.pointer = pointer;
  a.element = element_bytes(size, GLenum(type));
  a.step = stride ? uint32_t(stride) : a.element;
  a.known = pointer && address_of(pointer, a.address);
  return true;
}

bool read_snapshot(Snapshot& s) {
  s.valid = false;
  s.count = 0;
  int version = gl_version();
  for (const ArrayQueries& q : kArrays)
    if (version >= q.since_version && !read_array(q, s)) return false;
  // Texture coordinates come per client texture unit. Only the client-array
  // draw selects another unit, after fetching the entry point.
  PFNGLCLIENTACTIVETEXTUREPROC select_unit =
      extension_entry_points.loaded ? extension_entry_points.gl.client_active_texture : nullptr;
  if (!select_unit) {
    if (!read_array(kTexCoordArray, s)) return false;
  } else {
    GLint active = gl_integer_or(GL_CLIENT_ACTIVE_TEXTURE, kNoAnswer);
    GLenum units_query = version >= 20 ? GL_MAX_TEXTURE_COORDS : GL_MAX_TEXTURE_UNITS;
    GLint units = gl_integer_or(units_query, kNoAnswer);
    if (active < 0 || units < 1) return false;
    if (units > kMaxTextureUnits) units = kMaxTextureUnits;
    bool ok = true;
    for (GLint unit = 0; unit < units && ok; ++unit) {
      select_unit(GL_TEXTURE0 + unit);
      ok = read_array(kTexCoordArray, s);
    }
    select_unit(GLenum(active));
    if (!ok) return false;
  }
  s.valid = true;
  return true;
}

bool within_own_block(const EnabledArray& a, uint64_t extent, const HostBlock* own, size_t own_count) {
  auto p = reinterpret_cast<uintptr_t>(a.pointer);
  for (size_t i = 0; i < own_count; ++i) {
    auto start = reinterpret_cast<uintptr_t>(own[i].host);
    if (own[i].host && p >= start && p - start <= own[i].bytes && extent <= own[i].bytes - (p - start)) return true;
  }
  return false;
}

}  // namespace

bool client_arrays_allow(AddressResolver resolve, uint64_t last_element, const HostBlock* own, size_t own_count,
                         bool* any_enabled) {
  Snapshot& s = current_snapshot();
  if (!s.valid && !read_snapshot(s)) return false;
  if (any_enabled) *any_enabled = s.count > 0;
  for (int i = 0; i < s.count; ++i) {
    const EnabledArray& a = s.arrays[i];
    if (!a.pointer || a.element == 0) return false;
    uint64_t extent;
    if (!checked_mul(last_element, a.step, extent) || !checked_add(extent, a.element, extent)) return false;
    if (within_own_block(a, extent, own, own_count)) continue;
    if (!a.known || resolve_range(resolve, a.address, extent) != a.pointer) return false;
  }
  return true;
}

void client_arrays_changed() { current_snapshot().valid = false; }

void forget_client_arrays() {
  for (KeptPointer& row : kept_pointers) row = {};
  for (Snapshot& s : snapshots) s = {};
  use_clock = 0;
}

void look_at_client_arrays() {
  if (has_current_renderer()) return;  // a core context has no client arrays
  Snapshot& s = current_snapshot();
  if (!s.valid) read_snapshot(s);
}

void note_array_pointer(uint32_t address, const void* host, bool interleaved) {
  // A core context has no client arrays: nothing was set, and GL is not asked.
  if (has_current_renderer()) return;
  if (host && address) {
    remember_pointer(host, address);
    if (interleaved) {
      // GL places each array at an offset of the format's own.
      static constexpr GLenum kDerived[] = {GL_VERTEX_ARRAY_POINTER, GL_NORMAL_ARRAY_POINTER,
                                            GL_COLOR_ARRAY_POINTER, GL_TEXTURE_COORD_ARRAY_POINTER};
      constexpr uintptr_t kLargestOffset = 64;
      for (GLenum pname : kDerived) {
        GLvoid* derived = nullptr;
        glGetPointerv(pname, &derived);
        uintptr_t offset = reinterpret_cast<uintptr_t>(derived) - reinterpret_cast<uintptr_t>(host);
        if (derived && offset < kLargestOffset && uint64_t(address) + offset <= UINT32_MAX)
          remember_pointer(derived, address + uint32_t(offset));
      }
    }
  }
  client_arrays_changed();
}

namespace {

// The draws of a legacy context read the client arrays; a core context's
// read its own vertex buffers.
bool reads_client_arrays() { return !has_current_renderer(); }

}  // namespace

// With no array enabled a draw of a legacy context has no effect at all, yet
// GL may still walk every element of a count up to 2^31: it gets count 0,
// which GL checks as it checks the rest.
bool draw_arrays_handler(const CommandView& command, uint32_t* result) {
  constexpr auto& words = GlPrototype<&glDrawArrays>::words;
  GLenum mode = command.word(words[0]);
  int32_t first = int32_t(command.word(words[1]));
  int32_t count = int32_t(command.word(words[2]));
  if (count > 0 && reads_client_arrays()) {
    bool any_enabled = false;
    if (first < 0 || !client_arrays_allow(command.resolve, uint64_t(first) + uint64_t(count) - 1, nullptr, 0,
                                          &any_enabled))
      return true;
    if (!any_enabled) {
      glDrawArrays(mode, first, 0);
      return true;
    }
  }
  return pass_through<&glDrawArrays>(command, result);
}

bool draw_elements_handler(const CommandView& command, uint32_t*) {
  constexpr auto& words = GlPrototype<&glDrawElements>::words;
  GLenum mode = command.word(words[0]);
  int32_t count = int32_t(command.word(words[1]));
  GLenum type = command.word(words[2]);
  PointerArgument indices = resolve_pointer_argument(command, words[3]);
  if (!indices.usable) return true;
  if (count > 0 && indices.host && reads_client_arrays()) {
    // The indices are in host order, as GL reads them.
    uint32_t largest = 0;
    const uint8_t* p = static_cast<const uint8_t*>(indices.host);
    for (int32_t i = 0; i < count; ++i) {
      uint32_t index;
      if (type == GL_UNSIGNED_BYTE) {
        index = p[i];
      } else if (type == GL_UNSIGNED_SHORT) {
        uint16_t v;
        std::memcpy(&v, p + 2 * size_t(i), 2);
        index = v;
      } else {
        std::memcpy(&index, p + 4 * size_t(i), 4);
      }
      if (index > largest) largest = index;
    }
    bool any_enabled = false;
    if (!client_arrays_allow(command.resolve, largest, nullptr, 0, &any_enabled)) return true;
    if (!any_enabled) count = 0;
  }
  glDrawElements(mode, count, type, indices.host);
  return true;
}

bool array_element_handler(const CommandView& command, uint32_t* result) {
  int32_t index = int32_t(command.word(GlPrototype<&glArrayElement>::words[0]));
  if (reads_client_arrays()) {
    if (index < 0 || !client_arrays_allow(command.resolve, uint64_t(index))) return true;
  }
  return pass_through<&glArrayElement>(command, result);
}

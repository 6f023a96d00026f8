/*
 * Turns the W3D primitive commands into renderer calls. A begin header is stored in the shared
 * vertex_state, and every vertex after it is converted under that header until the next one. The
 * header can come from a begin, a whole-primitive or a draw-arrays command. Record commands take
 * their vertices from words inside the command. The draw-arrays command instead walks guest memory
 * through the view's resolver, setting colour and texture coordinates before each position.
 * Separate begin, vertices and end commands depend on that order: vertices use whatever header the
 * last begin left.
 */
#include "w3d/processor_primitives.h"
#include <cstdio>
#include <string>
#include "common/gl.h"
#include "host/log.h"
#include "w3d/processor.h"
#include "w3d/processor_memory.h"
#include "w3d/processor_tables.h"
#include "w3d/renderer.h"
#include "w3d/renderer_textures.h"

// Zero before any begin: no texture, colour or depth flags, so records emit plain x, y vertices
// with no offset.
VertexState vertex_state = {};

namespace {

// Chooses the 0.5 offset in take_begin_header; points and triangle modes get none.
bool is_line_mode(uint32_t mode) {
  return mode == GL_LINES || mode == GL_LINE_LOOP || mode == GL_LINE_STRIP;
}

// Needs both the primitive's texture flag and the header's enable word; either one alone skips the
// bind and the texture coordinates of records.
bool textured(const VertexState& state) {
  return (state.flags & kW3dVertexTexture) && state.texture_enabled;
}

// Words 2 to 6 of a begin header, the same in the begin commands and 0x8016;
// binds the texture when the primitive asks for texturing.
void take_begin_header(const CommandView& view, uint32_t mode) {
  // For 0x8016 `mode` is the GL mode already mapped through kW3dPrimitiveModes; for the begin
  // commands it is the raw word.
  vertex_state.line_offset = is_line_mode(mode) ? 0.5f : 0.0f;
  vertex_state.flags = view.word(W3dBegin::kVertexFlags);
  vertex_state.texture_enabled = view.word(W3dBegin::kTextureEnabled) != 0;
  // Read as signed, so 0xFFFFFFFF gives -1.0; these are the divisors that turn texel coordinates
  // into 0..1 ones.
  vertex_state.texture_width = float(int32_t(view.word(W3dBegin::kTextureWidth)));
  vertex_state.texture_height = float(int32_t(view.word(W3dBegin::kTextureHeight)));
  // Without texturing the texture bound earlier stays bound.
  if (textured(vertex_state)) bind_texture(GL_TEXTURE_2D, view.word(W3dBegin::kTextureName));
}

// Byte order of the components of a 0x8016 colour element, chosen by the
// first of these bits that the colour format's low byte has. Alpha -1: opaque.
struct ColorOrder {
  uint32_t bit;
  int red, green, blue, alpha;
};

// Order matters, because the first matching bit wins. A low byte of 0x06 has both the BGR and RGBA
// bits and gives BGR.
constexpr ColorOrder kColorOrders[] = {
    {0x01, 0, 1, 2, -1},  // RGB
    {0x02, 2, 1, 0, -1},  // BGR
    {0x04, 0, 1, 2, 3},   // RGBA
    {0x08, 1, 2, 3, 0},   // ARGB
    {0x10, 2, 1, 0, 3},   // BGRA
};

// Null when none of the five bits is set; the callers then set no colour.
const ColorOrder* color_order(uint32_t format) {
  for (const ColorOrder& order : kColorOrders)
    if (format & order.bit) return &order;
  return nullptr;
}

// The operand words of 0x8016.
struct DrawArrays {
  uint32_t vertices, vertex_stride, vertex_format;
  uint32_t colors, color_stride, color_format;
  // v_offset and w_offset are byte offsets from an element's texcoord address to its v and w.
  uint32_t texcoords, texcoord_stride, v_offset, w_offset, texcoord_flags;
  uint32_t index_type, indices, first, count;
};

// Only copies the words; w3d_draw_arrays checks them.
DrawArrays decode_draw_arrays(const CommandView& view) {
  DrawArrays d;
  d.vertices = view.word(W3dDrawArrays::kVertices);
  d.vertex_stride = view.word(W3dDrawArrays::kVertexStride);
  d.vertex_format = view.word(W3dDrawArrays::kVertexFormat);
  d.colors = view.word(W3dDrawArrays::kColors);
  d.color_stride = view.word(W3dDrawArrays::kColorStride);
  d.color_format = view.word(W3dDrawArrays::kColorFormat);
  d.texcoords = view.word(W3dDrawArrays::kTexcoords);
  d.texcoord_stride = view.word(W3dDrawArrays::kTexcoordStride);
  d.v_offset = view.word(W3dDrawArrays::kVOffset);
  d.w_offset = view.word(W3dDrawArrays::kWOffset);
  d.texcoord_flags = view.word(W3dDrawArrays::kTexcoordFlags);
  d.index_type = view.word(W3dDrawArrays::kIndexType);
  d.indices = view.word(W3dDrawArrays::kIndices);
  d.first = view.word(W3dDrawArrays::kFirst);
  d.count = view.word(W3dDrawArrays::kCount);
  return d;
}

// Types 0, 1 and 2 read a byte, 16-bit or 32-bit index at `indices` plus its size times i; any
// other type counts from `first`, so first 10 and i 3 give element 13.
uint32_t vertex_number(const DrawArrays& d, AddressResolver resolve, uint32_t i) {
  switch (d.index_type) {
    case 0: return guest_u8(resolve, d.indices + i);
    case 1: return guest_u16(resolve, d.indices + 2 * i);
    case 2: return guest_u32(resolve, d.indices + 4 * i);
    default: return d.first + i;
  }
}

// The two dump lines of a traced draw: what the element's addresses hold,
// read as the most common layout whatever the formats say.
void dump_vertex(const DrawArrays& d, AddressResolver resolve, uint32_t j, bool with_record) {
  // Element addresses are 32-bit sums and wrap.
  uint32_t va = d.vertices + j * d.vertex_stride;
  uint32_t ta = d.texcoords + j * d.texcoord_stride;
  uint32_t ca = d.colors + j * d.color_stride;
  char line[200];
  std::snprintf(line, sizeof line, "  vertex %u: %g %g %g  uvw %g %g %g  color %08X", unsigned(j),
                double(guest_f32(resolve, va)), double(guest_f32(resolve, va + 4)),
                double(guest_f32(resolve, va + 8)), double(guest_f32(resolve, ta)),
                double(guest_f32(resolve, ta + d.v_offset)),
                double(guest_f32(resolve, ta + d.w_offset)), unsigned(guest_u32(resolve, ca)));
  write_log_line(line);
  if (!with_record) return;
  std::string record = "  record:";
  // At most 32 words, and never more than one stride; a stride of 0 prints no words.
  for (uint32_t offset = 0; offset < 128 && offset < d.vertex_stride; offset += 4) {
    char word[16];
    std::snprintf(word, sizeof word, " %08X", unsigned(guest_u32(resolve, va + offset)));
    record += word;
  }
  write_log_line(record.c_str());
}

void set_element_color(const DrawArrays& d, AddressResolver resolve, uint32_t j) {
  uint32_t ca = d.colors + j * d.color_stride;
  // The low byte picks the component order, and the kW3dColorFloats and kW3dColorBytes bits pick
  // the component type; with neither bit nothing is read.
  const ColorOrder* order = color_order(d.color_format & 0xFF);
  if (d.color_format & kW3dColorFloats) {
    float c[4];
    // Four components are always read, even for the RGB orders.
    for (uint32_t k = 0; k < 4; ++k) c[k] = guest_f32(resolve, ca + 4 * k);
    if (!order) return;
    if (order->alpha < 0)
      set_color_rgb(c[order->red], c[order->green], c[order->blue]);
    else
      set_color_rgba(c[order->red], c[order->green], c[order->blue], c[order->alpha]);
  } else if (d.color_format & kW3dColorBytes) {
    uint32_t c[4];
    for (uint32_t k = 0; k < 4; ++k) c[k] = guest_u8(resolve, ca + k);
    if (!order) return;
    if (order->alpha < 0)
      set_color_rgb_bytes(c[order->red], c[order->green], c[order->blue]);
    else
      set_color_rgba_bytes(c[order->red], c[order->green], c[order->blue], c[order->alpha]);
  }
}

// Coordinates of 0x8016 always carry w, whatever the perspective flag says.
void set_element_texcoord(const DrawArrays& d, AddressResolver resolve, uint32_t j) {
  uint32_t ta = d.texcoords + j * d.texcoord_stride;
  float u = guest_f32(resolve, ta);
  float v = guest_f32(resolve, ta + d.v_offset);
  float w = guest_f32(resolve, ta + d.w_offset);
  // GL divides s and t by q = w, so the sampled coordinate is u and v again, interpolated with
  // perspective. For example, u 64, w 0.5 and width 128 give s 0.25, and 0.25 / 0.5 = 0.5, which
  // is 64 / 128.
  float s = u * w;
  float t = v * w;
  if (!(d.texcoord_flags & kW3dTexcoordsNormalised)) {
    s = s / vertex_state.texture_width;
    t = t / vertex_state.texture_height;
  }
  set_texcoord_strq(s, t, 0.0f, w);
}

void emit_element_position(const DrawArrays& d, AddressResolver resolve, uint32_t j) {
  uint32_t va = d.vertices + j * d.vertex_stride;
  float x, y, z;
  // Format 0 is three floats; 1 is two floats and a double z at +8; anything else reaching here
  // (only 2, given the check in w3d_draw_arrays) is three doubles at 0, 8 and 16.
  switch (d.vertex_format) {
    case 0:
      x = guest_f32(resolve, va);
      y = guest_f32(resolve, va + 4);
      z = guest_f32(resolve, va + 8);
      break;
    case 1:
      x = guest_f32(resolve, va);
      y = guest_f32(resolve, va + 4);
      z = float(guest_f64(resolve, va + 8));
      break;
    default:
      x = float(guest_f64(resolve, va));
      y = float(guest_f64(resolve, va + 8));
      z = float(guest_f64(resolve, va + 16));
      break;
  }
  // The line offset moves x and y only, never z.
  emit_vertex_xyz(x + vertex_state.line_offset, y + vertex_state.line_offset, z);
}

}  // namespace

// The mode word goes to GL unmapped, unlike 0x8016's table lookup.
void w3d_begin_from_header(const CommandView& view) {
  uint32_t mode = view.word(W3dBegin::kMode);
  take_begin_header(view, mode);
  begin_primitive(mode);
}

void w3d_emit_vertex_record(const CommandView& view, int32_t first_word) {
  uint32_t k = uint32_t(first_word);
  float x = view.f32(k + W3dRecord::kX);
  float y = view.f32(k + W3dRecord::kY);
  if (textured(vertex_state)) {
    float w = view.f32(k + W3dRecord::kW);
    float u = view.f32(k + W3dRecord::kU);
    float v = view.f32(k + W3dRecord::kV);
    float tw = vertex_state.texture_width;
    float th = vertex_state.texture_height;
    // Perspective sends q = w for GL to divide by; otherwise u 32 on a 64-wide texture gives s 0.5
    // directly.
    if (vertex_state.flags & kW3dVertexPerspective)
      set_texcoord_strq((u * w) / tw, (v * w) / th, 0.0f, w);
    else
      set_texcoord_st(u / tw, v / th);
  }
  // Set before the vertex is emitted, so it is this vertex's colour and stays current afterwards.
  if (vertex_state.flags & kW3dVertexColor)
    set_color_rgba(view.f32(k + W3dRecord::kRed), view.f32(k + W3dRecord::kGreen), view.f32(k + W3dRecord::kBlue),
                   view.f32(k + W3dRecord::kAlpha));
  x += vertex_state.line_offset;
  y += vertex_state.line_offset;
  // z is a double split over two words; it is sent only with the depth or fog flag, otherwise the
  // vertex is 2D.
  if (vertex_state.flags & (kW3dVertexDepth | kW3dVertexFog))
    emit_vertex_xyz(x, y, float(words_to_f64(view.word(k + W3dRecord::kZ), view.word(k + W3dRecord::kZ + 1))));
  else
    emit_vertex_xy(x, y);
}

// The operands are ignored.
void w3d_init_shading(const CommandView&, uint32_t*) {
  renderer_enable(GL_TEXTURE_2D);
  renderer_shade_model(GL_SMOOTH);
}

void w3d_begin(const CommandView& view, uint32_t*) { w3d_begin_from_header(view); }

// Feeds the open primitive; without one the vertices are dropped by the
// renderer while their colours and coordinates still become current.
void w3d_vertices(const CommandView& view, uint32_t*) {
  // Records lie one kWords stride apart from kFirstRecord; the count is taken as given.
  uint32_t records = view.word(W3dVertices::kRecordCount);
  for (uint32_t r = 0; r < records; ++r)
    w3d_emit_vertex_record(view, int32_t(W3dVertices::kFirstRecord + W3dRecord::kWords * r));
}

void w3d_end(const CommandView&, uint32_t*) { end_primitive(); }

// Begin, records and end in one command, so nothing else can come between them.
void w3d_primitive(const CommandView& view, uint32_t*) {
  w3d_begin_from_header(view);
  uint32_t records = view.word(W3dPrimitive::kRecordCount);
  for (uint32_t r = 0; r < records; ++r)
    w3d_emit_vertex_record(view, int32_t(W3dPrimitive::kFirstRecord + W3dRecord::kWords * r));
  end_primitive();
}

void w3d_draw_arrays(const CommandView& view, uint32_t*) {
  uint32_t mode;
  // An unknown primitive number returns before vertex_state is touched.
  if (!w3d_lookup(kW3dPrimitiveModes, view.word(W3dDrawArrays::kPrimitive), mode)) return;
  // Taken before the checks below, so a draw refused there still changes vertex_state and may bind
  // the texture.
  take_begin_header(view, mode);
  DrawArrays d = decode_draw_arrays(view);
  if (d.index_type > 2 && d.index_type != kW3dNoIndexArray) return;
  // Null vertices or a format above 2 mean no positions; the vertex cap then does not apply, since
  // the loop below visits at most five elements.
  bool positions = d.vertices != 0 && d.vertex_format <= 2;
  if (positions && d.count > kW3dMaxDrawArraysVertices) return;
  bool colors = d.colors != 0 && (vertex_state.flags & kW3dVertexColor);
  // Texture coordinates need the array and the primitive's texture flag, but not the header's
  // enable word.
  bool texcoords = d.texcoords != 0 && (vertex_state.flags & kW3dVertexTexture);
  AddressResolver resolve = view.resolve;

  begin_primitive(mode);
  for (uint32_t i = 0; i < d.count; ++i) {
    // Without positions nothing reaches a vertex: only what the last element
    // leaves current is seen, and the dump of the first four elements.
    if (!positions && i > 3 && i < d.count - 1) i = d.count - 1;
    uint32_t j = vertex_number(d, resolve, i);
    // Only the first element's dump adds the raw record words.
    if (trace_current_buffer && i <= 3) dump_vertex(d, resolve, j, i == 0);
    // Colour and coordinates go first so that the position emitted after them takes them.
    if (colors) set_element_color(d, resolve, j);
    if (texcoords) set_element_texcoord(d, resolve, j);
    if (positions) emit_element_position(d, resolve, j);
  }
  // Ends the primitive even when no vertex was emitted.
  end_primitive();
}

// Scene 3: a legacy-context program that keeps its geometry in big-endian
// arrays in its own memory and draws it with the client-array command: a
// waving, textured mesh of plasma colours (float positions, byte colours,
// float texture coordinates, 16-bit indices) and a translucent star fan
// (16-bit integer positions, float colours) blended with the separate blend
// functions. The context is offscreen and legacy, with the pixel transform,
// so the program works in window pixels; pictures are read back as 0RGB.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "demo.h"
#include "gl_writer.h"
#include "image.h"

namespace demo {

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kCreateFlags = kCreateOffscreen;  // legacy, 16-bit depth, pixel transform
// Matches the kFormats entry for code 6, which skips the first of four bytes.
constexpr uint32_t kBitmapFormat = 6;  // 0, R, G, B: 32-bit pixels as a big-endian machine keeps them
constexpr int kColumns = 24;
constexpr int kRows = 16;
constexpr int kStarPoints = 5;
constexpr float kPi = 3.14159265f;

// Guest addresses of the arrays that make_arrays allocates. animate rewrites the positions,
// colours and star positions every frame; the other arrays stay as made.
struct Arrays {
  uint32_t positions, colours, texcoords, indices;
  uint32_t index_count;
  uint32_t star_positions, star_colours;
  uint32_t star_vertices;
};

// 32 x 32 RGBA bytes: soft light and dark checks that the plasma modulates.
uint32_t check_texels() {
  uint32_t a = th::guest().alloc(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = th::guest().host(a + uint32_t(4 * (y * 32 + x)));
      // 8 x 8 texel checks: x=8, y=0 gives (1 ^ 0) & 1 = 1 and so 255, while the block at the
      // origin is 170.
      uint8_t v = ((x / 8) ^ (y / 8)) & 1 ? 255 : 170;
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
  return a;
}

Arrays make_arrays() {
  Arrays a;
  // A grid of 25 x 17 = 425 vertices; positions and texture coordinates take two 4-byte floats
  // each, and colours take four bytes.
  const uint32_t vertices = (kColumns + 1) * (kRows + 1);
  a.positions = th::guest().alloc(vertices * 8);
  a.colours = th::guest().alloc(vertices * 4);
  a.texcoords = th::guest().alloc(vertices * 8);
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kColumns; ++i) {
      uint32_t v = uint32_t(j * (kColumns + 1) + i);
      // Coordinates run from 0 to 3 across and from 0 to 2 down, so the checks cover the mesh
      // three times by two.
      th::guest().put_f32(a.texcoords + v * 8, 3.0f * float(i) / kColumns);
      th::guest().put_f32(a.texcoords + v * 8 + 4, 2.0f * float(j) / kRows);
    }
  std::vector<uint16_t> idx;
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i) {
      uint16_t v = uint16_t(j * (kColumns + 1) + i), right = uint16_t(v + 1), down = uint16_t(v + kColumns + 1);
      // Two triangles per cell, v-right-(down+1) and v-(down+1)-down. The 24 x 16 cells give 2304
      // indices, and the largest index is 424, well within 16 bits.
      idx.insert(idx.end(), {v, right, uint16_t(down + 1), v, uint16_t(down + 1), down});
    }
  a.index_count = uint32_t(idx.size());
  a.indices = th::guest().alloc(a.index_count * 2);
  for (size_t k = 0; k < idx.size(); ++k) th::guest().put_u16(a.indices + uint32_t(2 * k), idx[k]);

  a.star_vertices = 2 + 2 * kStarPoints;  // centre, the rim, the first rim point again
  a.star_positions = th::guest().alloc(a.star_vertices * 4);
  a.star_colours = th::guest().alloc(a.star_vertices * 16);
  for (uint32_t k = 0; k < a.star_vertices; ++k) {
    // Odd k are the tips, and k = 11 is odd too, so it closes the fan on vertex 1's angle. The
    // centre is near-white and nearly opaque, and the rim is orange at alpha 0.55.
    bool centre = k == 0, tip = k % 2 == 1;
    float rgba[4] = {1.0f, centre ? 1.0f : tip ? 0.55f : 0.85f, centre ? 0.9f : 0.1f, centre ? 0.95f : 0.55f};
    for (int c = 0; c < 4; ++c) th::guest().put_f32(a.star_colours + k * 16 + uint32_t(4 * c), rgba[c]);
  }
  return a;
}

// The program animates its arrays in place, big-endian as ever.
void animate(const Arrays& a, float t) {
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kColumns; ++i) {
      uint32_t v = uint32_t(j * (kColumns + 1) + i);
      // The grid reaches 10 pixels past each window edge, more than the 7-pixel wave, so no mesh
      // edge comes into view.
      float x = -10 + (kWidth + 20) * float(i) / kColumns, y = -10 + (kHeight + 20) * float(j) / kRows;
      float phase = 2 * kPi * t;
      th::guest().put_f32(a.positions + v * 8, x + 7 * std::sin(y * 0.05f + phase));
      th::guest().put_f32(a.positions + v * 8 + 4, y + 7 * std::cos(x * 0.04f + phase));
      // p lies in -3..3. The three channels take the same sine about a third of a turn apart, and
      // each is 127 + 127 * sin, in 0..254.
      float p = std::sin(x * 0.031f + phase) + std::sin(y * 0.043f - phase) + std::sin((x + y) * 0.022f + 2 * phase);
      uint8_t* c = th::guest().host(a.colours + v * 4);
      c[0] = uint8_t(127 + 127 * std::sin(p * kPi / 2));
      c[1] = uint8_t(127 + 127 * std::sin(p * kPi / 2 + 2.1f));
      c[2] = uint8_t(127 + 127 * std::sin(p * kPi / 2 + 4.2f));
      c[3] = 255;
    }
  // With t from 0 to just below 1, the star turns by one point spacing of 2π/5 over the run, so
  // its last frame nearly matches its first.
  float turn = t * 2 * kPi / kStarPoints;
  for (uint32_t k = 0; k < a.star_vertices; ++k) {
    float radius = k == 0 ? 0 : k % 2 == 1 ? 92 : 38;
    // Rim vertices sit 36 degrees apart, alternating radius 92 and 38 about the centre (160, 120);
    // the centre's radius of 0 makes its angle irrelevant.
    float angle = turn + kPi * float(k - 1) / kStarPoints;
    th::guest().put_u16(a.star_positions + k * 4, uint16_t(int16_t(std::lround(kWidth / 2 + radius * std::sin(angle)))));
    th::guest().put_u16(a.star_positions + k * 4 + 2, uint16_t(int16_t(std::lround(kHeight / 2 - radius * std::cos(angle)))));
  }
}

std::string check_picture(const Image& image) {
  std::string blank = blank_reason(image);
  if (!blank.empty()) return blank;
  const uint8_t* centre = image.at(kWidth / 2, kHeight / 2);
  // The star's near-opaque centre, blended over the plasma, must leave strong red and green at the
  // middle pixel.
  if (centre[0] < 200 || centre[1] < 170) return "the star is missing from the middle";
  // Counts pixels whose brightest and dimmest channels differ by more than 80; at least a quarter
  // of the picture, 19200 pixels, must be that vivid.
  size_t vivid = count_pixels(image, 0, 0, kWidth, kHeight, [](const uint8_t* p) {
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) > 80;
  });
  if (vivid < size_t(kWidth * kHeight / 4)) return "the plasma colours are missing";
  return "";
}

}  // namespace

SceneReport run_client_array_scene(Host& host) {
  SceneReport report;
  report.title = "big-endian client arrays on an offscreen legacy context, read back as 0RGB";
  uint32_t context = host.lib.create(0, 0, kWidth, kHeight, kCreateFlags);
  if (!context) {
    report.failure = "no offscreen legacy context (see the log)";
    return report;
  }
  host.lib.log(th::guest().place_text("demo: scene 3 starts"));

  th::CommandWriter setup;
  GlWriter gl{setup};
  gl.active_texture(GL_TEXTURE0);
  gl.bind_texture(GL_TEXTURE_2D, 1);
  // Linear filters without mipmaps: GL's default minifying filter needs mipmaps, and without them
  // the texture could not be used.
  gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.tex_image_rgba(32, 32, check_texels());
  // MODULATE multiplies the checks by the plasma vertex colours.
  gl.tex_env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
  gl.blend_equation(GL_FUNC_ADD);
  // Colour blends by source alpha, while the alpha channel takes the source's alpha unchanged.
  gl.blend_func_separate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ZERO);
  run(host, context, setup);

  Arrays a = make_arrays();
  Bitmap bitmap = make_bitmap(kWidth, kHeight, kBitmapFormat);
  double busy = 0;
  for (int frame = 0; frame < host.frames; ++frame) {
    double start = now_seconds();
    // t = frame / frames runs from 0 up to just below 1.
    animate(a, float(frame) / float(host.frames));
    th::CommandWriter buffer;
    GlWriter g{buffer};
    g.clear_color(0, 0, 0, 1);
    g.clear(GL_COLOR_BUFFER_BIT);
    g.enable(GL_TEXTURE_2D);
    const ClientArray mesh[4] = {{2, GL_FLOAT, 8, a.positions},
                                 {4, GL_UNSIGNED_BYTE, 4, a.colours},
                                 {2, GL_FLOAT, 8, a.texcoords},
                                 {}};
    g.draw_client_arrays(GL_TRIANGLES, 0, a.index_count, GL_UNSIGNED_SHORT, a.indices, mesh);
    g.disable(GL_TEXTURE_2D);
    g.enable(GL_BLEND);
    const ClientArray star[4] = {{2, GL_SHORT, 4, a.star_positions}, {4, GL_FLOAT, 16, a.star_colours}, {}, {}};
    // No index type or index address, so the fan takes its twelve vertices in order.
    g.draw_client_arrays(GL_TRIANGLE_FAN, 0, a.star_vertices, 0, 0, star);
    g.disable(GL_BLEND);
    run(host, context, buffer);
    // Passing the bitmap makes swap read the frame back into it as format 6.
    host.lib.swap(context, bitmap.target);
    // The first, middle and last frames are saved; with one frame, all three are the same frame.
    bool save = frame == 0 || frame == host.frames / 2 || frame == host.frames - 1;
    // Only saved frames call finish before their bitmap is read.
    if (save) host.lib.finish(context);
    th::pump_messages();
    // busy stops before saving and checking, so frames per second measure the drawing alone.
    busy += now_seconds() - start;

    if (save) {
      char name[40];
      std::snprintf(name, sizeof name, "scene3_%03d.png", frame);
      std::string problem = check_picture(save_bitmap(bitmap, name, report));
      // Only the first problem is reported, but every saved frame is still written.
      if (!problem.empty() && report.failure.empty()) report.failure = std::string(name) + ": " + problem;
    }
    report.frames = frame + 1;
  }
  report.seconds = busy;
  host.lib.free(context);
  return report;
}

}  // namespace demo

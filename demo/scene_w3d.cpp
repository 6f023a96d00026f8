// Scene 1: a W3D program on an offscreen core context. It projects its world
// itself and hands the library window-pixel triangles: a fogged, textured
// ground, spinning crates that cut into each other (depth test), a
// translucent glass pane (blending) and a star sprite whose magenta
// background is keyed out. Each frame is presented with a read-back target,
// so the picture lands in a 16-bit bitmap in emulated memory.
#include <cmath>
#include <cstdio>

#include "demo.h"
#include "image.h"
#include "w3d_writer.h"

namespace demo {

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// RGB565, high byte first: how a big-endian machine keeps 16-bit pixels.
constexpr uint32_t kBitmapFormat = 10;
constexpr uint32_t kCreateFlags = kCreateCore | kCreateDepth24 | kCreateOffscreen;

constexpr float kCentreX = kWidth / 2.0f;
constexpr float kHorizon = 100;
constexpr float kFocal = 300;
constexpr float kEye = 1.5f;  // eye height above the ground
constexpr float kNear = 1;
constexpr float kFar = 30;
constexpr float kFog[3] = {0.72f, 0.80f, 0.88f};
constexpr float kFogStart = 0.8f;  // in the depth units below: about 4.7 units away
constexpr float kFogEnd = 1.0f;
constexpr float kPi = 3.14159265f;

// A point of the world (eye at the origin looking along +Z, Y up) projected
// the way a W3D program does it before it hands the vertex over.
W3dVertex project(float X, float Y, float Z, float u, float v, float shade, float alpha = 1) {
  W3dVertex p;
  p.x = kCentreX + kFocal * X / Z;
  p.y = kHorizon - kFocal * Y / Z;
  // Depth linear in 1/Z, so that it interpolates correctly across the screen.
  p.z = (1.0 / kNear - 1.0 / Z) / (1.0 / kNear - 1.0 / kFar);
  p.w = 1 / Z;
  p.u = u;
  p.v = v;
  p.r = p.g = p.b = shade;
  p.a = alpha;
  return p;
}

void quad(std::vector<W3dVertex>& out, const W3dVertex& a, const W3dVertex& b, const W3dVertex& c,
          const W3dVertex& d) {
  out.insert(out.end(), {a, b, c, a, c, d});
}

// ---------------------------------------------------------------------------
// Textures, made the way the emulated program would keep them: big-endian.

uint32_t hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 374761393u + y * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

uint16_t rgb565(int r, int g, int b) { return uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)); }

// 64 x 64 RGB565: grass in two shades of checks with a little noise.
uint32_t ground_texels() {
  uint32_t a = th::guest().alloc(64 * 64 * 2);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool light = ((x / 32) ^ (y / 32)) & 1;
      int n = int(hash(x, y) % 24);
      int r = light ? 96 : 58, g = light ? 160 : 118, b = light ? 64 : 44;
      if (x % 32 == 0 || y % 32 == 0) r -= 20, g -= 30, b -= 14;
      th::guest().put_u16(a + uint32_t(2 * (y * 64 + x)), rgb565(r + n, g + n, b + n / 2));
    }
  return a;
}

// 64 x 64 ARGB8888: a wooden crate with a frame and a diagonal brace.
uint32_t crate_texels() {
  uint32_t a = th::guest().alloc(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool frame = x < 7 || x > 56 || y < 7 || y > 56;
      bool brace = std::abs(x - y) < 6;
      int grain = int(hash(x / 3, y) % 28) + ((y / 9) % 2) * 10;
      int r = 150 + grain, g = 98 + grain / 2, b = 48;
      if (frame || brace) r = 112 + grain / 2, g = 66 + grain / 3, b = 30;
      if (x == 7 || x == 56 || y == 7 || y == 56) r = 70, g = 40, b = 20;
      th::guest().put_u32(a + uint32_t(4 * (y * 64 + x)), 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b));
    }
  return a;
}

// 32 x 32 ARGB4444: tinted glass, nearly clear inside, denser at its frame,
// with a bright streak.
uint32_t glass_texels() {
  uint32_t a = th::guest().alloc(32 * 32 * 2);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      bool frame = x < 2 || x > 29 || y < 2 || y > 29;
      bool streak = std::abs(x + y - 24) < 3;
      uint32_t alpha = frame ? 0xE : streak ? 0xA : 0x6;
      uint32_t r = streak ? 0xE : 0x7, g = streak ? 0xF : 0xB, b = 0xF;
      th::guest().put_u16(a + uint32_t(2 * (y * 32 + x)), uint16_t(alpha << 12 | r << 8 | g << 4 | b));
    }
  return a;
}

constexpr uint32_t kKeyColour = 0xFF00FF;  // magenta marks what the sprite does not cover

// 32 x 32 colour indices and their palette: a star with an outline on a
// magenta background.
void sprite_texels(uint32_t& texels, uint32_t& palette) {
  std::vector<uint32_t> entries(256, 0xFF000000u | kKeyColour);
  entries[1] = 0xFF6A2A00;  // outline
  entries[2] = 0xFFFFE040;  // body
  entries[3] = 0xFFFFB420;  // shaded body
  entries[4] = 0xFFFFFFC8;  // highlight
  palette = th::guest().place_words(entries);
  texels = th::guest().alloc(32 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = x + 0.5f - 16, dy = y + 0.5f - 17;
      float r = std::sqrt(dx * dx + dy * dy);
      float angle = std::atan2(dx, -dy);  // 0 at the top point
      float sector = std::fmod(angle + 2 * kPi, 2 * kPi / 5) / (2 * kPi / 5);  // 0..1 between points
      float edge = 15.0f - 8.5f * (1 - std::fabs(2 * sector - 1));
      uint8_t index = 0;
      if (r < edge - 1.6f)
        index = dy < -4 && dx < 2 && dx > -6 ? 4 : dy > 3 ? 3 : 2;
      else if (r < edge)
        index = 1;
      th::guest().put_u8(texels + uint32_t(y * 32 + x), index);
    }
}

// ---------------------------------------------------------------------------
// Geometry of one frame.

void ground(std::vector<W3dVertex>& out) {
  const float texels_per_unit = 16;  // the 64-texel texture repeats every four units
  std::vector<float> rows;
  for (float z = 1.2f; z < kFar; z *= 1.25f) rows.push_back(z);
  rows.push_back(kFar);
  for (size_t r = 0; r + 1 < rows.size(); ++r)
    for (float x = -16; x < 16; x += 2) {
      auto corner = [&](float X, float Z) { return project(X, -kEye, Z, X * texels_per_unit, Z * texels_per_unit, 1); };
      quad(out, corner(x, rows[r]), corner(x + 2, rows[r]), corner(x + 2, rows[r + 1]), corner(x, rows[r + 1]));
    }
}

// A crate standing on the ground at (cx, cz), turned by angle about Y and
// shaded by a fixed light, as a W3D program would light it itself.
void crate(std::vector<W3dVertex>& out, float cx, float cz, float size, float angle) {
  static const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  static const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  const float light[3] = {-0.48f, 0.72f, -0.50f};
  float c = std::cos(angle), s = std::sin(angle), h = size / 2;
  float corner[8][3];
  for (int i = 0; i < 8; ++i) {
    float lx = (i == 1 || i == 2 || i == 5 || i == 6) ? h : -h;
    float ly = (i == 2 || i == 3 || i == 6 || i == 7) ? size : 0;
    float lz = i < 4 ? -h : h;
    corner[i][0] = cx + lx * c + lz * s;
    corner[i][1] = -kEye + ly;
    corner[i][2] = cz - lx * s + lz * c;
  }
  for (int f = 0; f < 6; ++f) {
    float nx = normals[f][0] * c + normals[f][2] * s, ny = normals[f][1], nz = -normals[f][0] * s + normals[f][2] * c;
    float shade = 0.38f + 0.62f * std::max(0.0f, nx * light[0] + ny * light[1] + nz * light[2]);
    const float uv[4][2] = {{0, 64}, {64, 64}, {64, 0}, {0, 0}};
    W3dVertex v[4];
    for (int k = 0; k < 4; ++k) {
      const float* p = corner[faces[f][k]];
      v[k] = project(p[0], p[1], p[2], uv[k][0], uv[k][1], shade);
    }
    quad(out, v[0], v[1], v[2], v[3]);
  }
}

struct Box {
  int x0, y0, x1, y1;
};

// The star, upright and facing the eye; returns where it lands on screen.
Box sprite(std::vector<W3dVertex>& out, float X, float Y, float Z, float size) {
  W3dVertex tl = project(X - size / 2, Y + size, Z, 0, 0, 1);
  W3dVertex tr = project(X + size / 2, Y + size, Z, 32, 0, 1);
  W3dVertex br = project(X + size / 2, Y, Z, 32, 32, 1);
  W3dVertex bl = project(X - size / 2, Y, Z, 0, 32, 1);
  quad(out, tl, tr, br, bl);
  return {int(tl.x), int(tl.y), int(br.x) + 1, int(br.y) + 1};
}

bool near_colour(const uint8_t* p, const float (&c)[3], int tolerance) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(p[i]) - int(c[i] * 255 + 0.5f)) > tolerance) return false;
  return true;
}

// What a person would look for in the picture.
std::string check_picture(const Image& image, const Box& star) {
  std::string blank = blank_reason(image);
  if (!blank.empty()) return blank;
  char text[200];
  size_t keyed = count_pixels(image, 0, 0, kWidth, kHeight, [](const uint8_t* p) {
    return p[0] >= 0xF0 && p[1] <= 0x10 && p[2] >= 0xF0;
  });
  if (keyed) {
    std::snprintf(text, sizeof text, "%zu pixels of the sprite's key colour are visible", keyed);
    return text;
  }
  size_t body = count_pixels(image, star.x0, star.y0, star.x1, star.y1, [](const uint8_t* p) {
    return p[0] > 200 && p[1] > 150 && p[2] < 120;
  });
  if (body < 60) {
    std::snprintf(text, sizeof text, "the star sprite is missing (%zu of its pixels found)", body);
    return text;
  }
  // Far ground fades into the fog colour; the ground at the bottom does not.
  if (!near_colour(image.at(4, int(kHorizon + kFocal * kEye / 22)), kFog, 28)) return "no fog on the far ground";
  if (near_colour(image.at(kWidth / 2, kHeight - 4), kFog, 60)) return "the near ground is fogged or missing";
  return "";
}

W3dTexture create_texture(Host& host, uint32_t context, uint32_t format, int size, uint32_t texels,
                          uint32_t palette = 0) {
  th::CommandWriter buffer;
  W3dWriter{buffer}.create_texture(format, size, size, texels, palette);
  // A buffer that ends with texture creation returns the new texture's name.
  return {run(host, context, buffer), size, size};
}

}  // namespace

SceneReport run_w3d_scene(Host& host) {
  SceneReport report;
  report.title = "W3D on an offscreen core context, read back as RGB565";
  uint32_t context = host.lib.create(0, 0, kWidth, kHeight, kCreateFlags);
  if (!context) {
    report.failure = "no offscreen core context (see the log)";
    return report;
  }
  host.lib.log(th::guest().place_text("demo: scene 1 starts"));

  uint32_t sprite_indices, sprite_palette;
  sprite_texels(sprite_indices, sprite_palette);
  W3dTexture grass = create_texture(host, context, w3d_format::Rgb565, 64, ground_texels());
  W3dTexture wood = create_texture(host, context, w3d_format::Argb8888, 64, crate_texels());
  W3dTexture glass = create_texture(host, context, w3d_format::Argb4444, 32, glass_texels());
  W3dTexture star = create_texture(host, context, w3d_format::Indexed8, 32, sprite_indices, sprite_palette);
  if (!grass.name || !wood.name || !glass.name || !star.name) {
    report.failure = "texture creation gave no texture name";
    host.lib.free(context);
    return report;
  }

  th::CommandWriter setup;
  W3dWriter s{setup};
  s.init_shading();  // texturing and smooth shading
  s.set_state(kW3dStateDepthTest, true);
  s.depth_func(kW3dLessOrEqual);
  s.blend_func(kW3dSrcAlpha, kW3dOneMinusSrcAlpha);
  s.fog(kW3dFogLinear, kFogStart, kFogEnd, 1, kFog[0], kFog[1], kFog[2]);
  s.texture_env(grass.name, kW3dEnvModulate);
  s.texture_filter(star.name, GL_NEAREST, GL_NEAREST);  // keep the key colour's edge crisp
  s.chroma_key(star.name, kKeyColour, kKeyColour, kW3dChromaDropInside);
  run(host, context, setup);

  Bitmap bitmap = make_bitmap(kWidth, kHeight, kBitmapFormat);
  const uint32_t textured = kW3dVertexTexture | kW3dVertexPerspective | kW3dVertexColor |
                            kW3dVertexDepth | kW3dVertexFog;
  double busy = 0;
  for (int frame = 0; frame < host.frames; ++frame) {
    double start = now_seconds();
    float t = float(frame) / float(host.frames);
    th::CommandWriter buffer;
    W3dWriter w{buffer};
    w.clear_color(0xFF000000u | uint32_t(kFog[0] * 255) << 16 | uint32_t(kFog[1] * 255) << 8 | uint32_t(kFog[2] * 255));
    w.clear_depth();

    // Sky: an untextured gradient behind everything.
    w.set_state(kW3dStateTexture, false);
    w.set_state(kW3dStateFog, false);
    w.set_state(kW3dStateDepthWrites, false);
    std::vector<W3dVertex> sky(4);
    for (int i = 0; i < 4; ++i) {
      bool top = i < 2;
      sky[i] = {i == 1 || i == 2 ? float(kWidth) : 0.0f, top ? 0.0f : kHorizon + 20, 0.999, 1, 0, 0,
                top ? 0.22f : kFog[0], top ? 0.38f : kFog[1], top ? 0.70f : kFog[2], 1};
    }
    w.primitive(GL_TRIANGLE_FAN, kW3dVertexColor | kW3dVertexDepth, W3dTexture{}, sky);
    w.set_state(kW3dStateTexture, true);
    w.set_state(kW3dStateFog, true);
    w.set_state(kW3dStateDepthWrites, true);

    std::vector<W3dVertex> floor_tris;
    ground(floor_tris);
    w.primitive(GL_TRIANGLES, textured, grass, floor_tris);

    // Two crates turn into each other; the depth test cuts them apart.
    std::vector<W3dVertex> crates;
    crate(crates, -1.7f, 5.2f, 1.3f, 0.4f + t * kPi);
    crate(crates, 1.05f, 3.7f, 1.1f, -t * 2 * kPi);
    crate(crates, 1.75f, 4.35f, 1.0f, 0.3f + t * 1.5f * kPi);
    // A row of crates going into the fog.
    for (int k = 0; k < 4; ++k) crate(crates, 3.4f + 0.9f * float(k), 6.5f + 4.5f * float(k), 1.2f, 0.3f + 0.7f * float(k));
    crate(crates, -0.4f, 10.0f, 1.6f, 0.8f);
    crate(crates, -4.5f, 14.0f, 1.6f, 0.2f);
    w.primitive(GL_TRIANGLES, textured, wood, crates);

    // Glass in front of the left crate: blended, and it writes no depth.
    w.set_state(kW3dStateBlending, true);
    w.set_state(kW3dStateDepthWrites, false);
    W3dVertex pane[4] = {project(-2.0f, 0.2f, 3.2f, 0, 0, 1, 0.9f), project(-0.5f, 0.2f, 3.2f, 32, 0, 1, 0.9f),
                         project(-0.5f, -kEye, 3.2f, 32, 32, 1, 0.9f), project(-2.0f, -kEye, 3.2f, 0, 32, 1, 0.9f)};
    w.begin(GL_TRIANGLE_FAN, textured, glass);
    w.vertices({pane[0], pane[1], pane[2], pane[3]});
    w.end();
    w.set_state(kW3dStateDepthWrites, true);
    w.set_state(kW3dStateBlending, false);

    // The sprite bounces; its magenta background is keyed out.
    std::vector<W3dVertex> star_quad;
    float hop = std::fabs(std::sin(t * 2 * kPi * 1.5f));
    Box star_box = sprite(star_quad, 0.15f, -kEye + 0.1f + 0.9f * hop, 2.6f, 0.62f);
    w.set_state(kW3dStateChromaTest, true);
    w.primitive(GL_TRIANGLES, textured, star, star_quad);
    w.set_state(kW3dStateChromaTest, false);

    run(host, context, buffer);
    host.lib.swap(context, bitmap.target);
    bool save = frame == 0 || frame == host.frames / 2 || frame == host.frames - 1;
    if (save) host.lib.finish(context);  // the picture is in the bitmap once this returns
    th::pump_messages();
    busy += now_seconds() - start;

    if (save) {
      char name[40];
      std::snprintf(name, sizeof name, "scene1_%03d.png", frame);
      std::string problem = check_picture(save_bitmap(bitmap, name, report), star_box);
      if (!problem.empty() && report.failure.empty()) report.failure = std::string(name) + ": " + problem;
    }
    report.frames = frame + 1;
  }
  report.seconds = busy;
  host.lib.free(context);
  return report;
}

}  // namespace demo

// Scene 2: a program that speaks OpenGL 1.1 through the pass-through
// opcodes on an onscreen legacy context: a lit, textured torus and four
// cubes, each compiled once into a display list and called every frame.
// The library's own frame capture (VELLORAN_CAPTURE_DIR) records it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "demo.h"
#include "gl_writer.h"
#include "image.h"

namespace demo {

namespace {

constexpr uint32_t kCreateFlags = kCreateDepth24;  // legacy: GL's own matrices
constexpr int kCaptureEvery = 8;
constexpr float kPi = 3.14159265f;

// 64 x 64 RGBA bytes: bright tiles with a dark seam and a diagonal stripe,
// so both the lighting and the texture show.
uint32_t tile_texels() {
  // Tiles are 16 texels wide. Seams are grey 70, stripes four texels wide are a warm (200, 150,
  // 100) and the rest is white. Where a seam crosses a stripe, the stripe's tint still scales the
  // 70.
  uint32_t a = th::guest().alloc(64 * 64 * 4);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      bool seam = x % 16 == 0 || y % 16 == 0;
      bool stripe = (x + y) % 16 < 4;
      uint8_t* p = th::guest().host(a + uint32_t(4 * (y * 64 + x)));
      int v = seam ? 70 : stripe ? 200 : 255;
      p[0] = uint8_t(v);
      p[1] = uint8_t(stripe ? v * 3 / 4 : v);
      p[2] = uint8_t(stripe ? v / 2 : v);
      p[3] = 255;
    }
  return a;
}

void torus(GlWriter& gl, float big, float small, int rings, int sides) {
  for (int i = 0; i < rings; ++i) {
    // One quad strip per ring of the tube, pairing ring i+1 with ring i at sides+1 steps, the last
    // repeating the first so the strip closes.
    gl.begin(GL_QUAD_STRIP);
    for (int j = 0; j <= sides; ++j)
      for (int k = 1; k >= 0; --k) {
        float a = 2 * kPi * float(i + k) / float(rings), b = 2 * kPi * float(j) / float(sides);
        // The normal points outward from the tube's centre line, and the vertex lies small along
        // it from the ring of radius big.
        float nx = std::cos(a) * std::cos(b), ny = std::sin(a) * std::cos(b), nz = std::sin(b);
        gl.normal(nx, ny, nz);
        // The texture wraps four times around the ring and once around the tube.
        gl.texcoord(4.0f * float(i + k) / float(rings), float(j) / float(sides));
        gl.vertex(std::cos(a) * big + nx * small, std::sin(a) * big + ny * small, nz * small);
      }
    gl.end();
  }
}

void cube(GlWriter& gl) {
  static const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  gl.begin(GL_QUADS);
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      // u runs along the next axis and v = n x u, so the corners turn
      // counter-clockwise seen from outside.
      float n[3] = {0, 0, 0}, u[3] = {0, 0, 0};
      n[axis] = sign;
      u[(axis + 1) % 3] = 1;
      // The corners n ± u ± v span the cube from -1 to 1 on every axis.
      float v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
      gl.normal(n[0], n[1], n[2]);
      for (const auto& c : corner) {
        gl.texcoord((c[0] + 1) / 2, (c[1] + 1) / 2);
        gl.vertex(n[0] + c[0] * u[0] + c[1] * v[0], n[1] + c[0] * u[1] + c[1] * v[1], n[2] + c[0] * u[2] + c[1] * v[2]);
      }
    }
  gl.end();
}

std::string check_picture(const Image& image) {
  std::string blank = blank_reason(image);
  if (!blank.empty()) return blank;
  // The clear colour (0.05, 0.06, 0.11) is about (13, 15, 28) in bytes, well inside these limits.
  const uint8_t* corner = image.at(2, 2);
  if (corner[0] > 60 || corner[1] > 60 || corner[2] > 80) return "the background is not the clear colour";
  // Lighting spreads many shades over the torus in the middle.
  std::vector<bool> seen(1 << 15);
  size_t shades = 0;
  for (int y = image.height / 4; y < image.height * 3 / 4; ++y)
    for (int x = image.width / 4; x < image.width * 3 / 4; ++x) {
      const uint8_t* p = image.at(x, y);
      // Each colour is cut to 5 bits per channel, giving 32768 keys to match seen's size. At least
      // 64 distinct keys in the middle half of the picture count as a lit torus.
      size_t key = size_t(p[0] >> 3) << 10 | size_t(p[1] >> 3) << 5 | size_t(p[2] >> 3);
      if (!seen[key]) seen[key] = true, ++shades;
    }
  if (shades < 64) return "the lit torus is missing from the middle of the picture";
  return "";
}

std::string capture_name(int picture) {
  char name[40];
  // Picture 7 is named scene2_007.bmp.
  std::snprintf(name, sizeof name, "scene2_%03d.bmp", picture);
  return name;
}

}  // namespace

SceneReport run_gl_scene(Host& host) {
  SceneReport report;
  report.title = "GL 1.1 pass-through on an onscreen legacy context, captured";

  // The library reads its settings when a context is made: set the capture
  // folder and its label for this context only.
  CreateDirectoryA("captures", nullptr);
  // Old captures are removed first, so a capture this run fails to write can't be read back in its
  // place.
  for (int i = 0; i < host.frames; ++i) DeleteFileA(("captures\\" + capture_name(i)).c_str());
  std::ofstream("captures\\label.txt") << "scene2\n";
  char folder[MAX_PATH];
  GetFullPathNameA("captures", MAX_PATH, folder, nullptr);
  _putenv((std::string("VELLORAN_CAPTURE_DIR=") + folder).c_str());
  _putenv(("VELLORAN_CAPTURE_EVERY=" + std::to_string(kCaptureEvery)).c_str());
  uint32_t context = host.lib.create(0, 0, 0, 0, kCreateFlags);  // width 0: the whole client area
  // An empty value removes each variable again.
  _putenv("VELLORAN_CAPTURE_DIR=");
  _putenv("VELLORAN_CAPTURE_EVERY=");
  if (!context) {
    report.failure = "no legacy context (see the log)";
    return report;
  }
  RECT client;
  // The context fills the client area, so the viewport and aspect ratio are taken from it.
  GetClientRect(host.window, &client);
  const int width = client.right, height = client.bottom;
  host.lib.log(th::guest().place_text("demo: scene 2 starts"));

  th::CommandWriter setup;
  GlWriter gl{setup};
  gl.enable(GL_DEPTH_TEST);
  gl.enable(GL_CULL_FACE);
  // The cubes are scaled by 0.38, which would shrink their normals and darken them without
  // GL_NORMALIZE.
  gl.enable(GL_NORMALIZE);
  gl.enable(GL_LIGHTING);
  gl.enable(GL_LIGHT0);
  gl.light(GL_LIGHT0, GL_AMBIENT, place_host_floats({0.16f, 0.16f, 0.20f, 1}));
  gl.light(GL_LIGHT0, GL_DIFFUSE, place_host_floats({1.0f, 0.95f, 0.88f, 1}));
  gl.light(GL_LIGHT0, GL_SPECULAR, place_host_floats({1, 1, 1, 1}));
  gl.light_model(GL_LIGHT_MODEL_AMBIENT, place_host_floats({0.08f, 0.08f, 0.10f, 1}));
  gl.enable(GL_COLOR_MATERIAL);
  // Each object's glColor then sets its ambient and diffuse colour, while specular and shininess
  // stay fixed.
  gl.color_material(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  gl.material(GL_FRONT_AND_BACK, GL_SPECULAR, place_host_floats({0.7f, 0.7f, 0.7f, 1}));
  gl.material(GL_FRONT_AND_BACK, GL_SHININESS, 48.0f);
  gl.shade_model(GL_SMOOTH);
  gl.bind_texture(GL_TEXTURE_2D, 1);
  gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.tex_image_rgba(64, 64, tile_texels());
  gl.tex_env(GL_TEXTURE_ENV_MODE, GL_MODULATE);
  gl.enable(GL_TEXTURE_2D);
  gl.gen_lists(2);  // last command: the buffer returns the first list name
  uint32_t lists = run(host, context, setup);
  // A zero name means the lists were not made, so the context is freed before returning.
  if (!lists) {
    report.failure = "glGenLists gave no list name";
    host.lib.free(context);
    return report;
  }

  th::CommandWriter compile;
  GlWriter c{compile};
  // List number lists holds the torus and lists + 1 holds the cube; each is compiled once and
  // replayed by call_list every frame.
  c.new_list(lists, GL_COMPILE);
  torus(c, 1.0f, 0.42f, 36, 18);
  c.end_list();
  c.new_list(lists + 1, GL_COMPILE);
  cube(c);
  c.end_list();
  run(host, context, compile);

  static const float colours[4][3] = {{1.0f, 0.45f, 0.35f}, {0.4f, 0.85f, 0.45f}, {0.4f, 0.6f, 1.0f}, {1.0f, 0.85f, 0.3f}};
  // w = 0 makes LIGHT0 directional; the floats are placed once, before the loop, and every frame
  // uses them.
  const uint32_t light_position = place_host_floats({-3, 4, 5, 0});
  const double aspect = double(width) / double(height);
  double busy = 0;
  for (int frame = 0; frame < host.frames; ++frame) {
    double start = now_seconds();
    // angle runs from 0 to just under 360 degrees, so the animation loops.
    float angle = 360.0f * float(frame) / float(host.frames);
    th::CommandWriter buffer;
    GlWriter g{buffer};
    g.viewport(0, 0, width, height);
    g.clear_color(0.05f, 0.06f, 0.11f, 1);
    g.clear_depth(1.0);
    g.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g.matrix_mode(GL_PROJECTION);
    g.load_identity();
    // A half-height of 0.42 at the near plane at 1 gives a vertical field of about 46 degrees; the
    // width is scaled by the aspect ratio so shapes keep their proportions.
    g.frustum(-0.42 * aspect, 0.42 * aspect, -0.42, 0.42, 1.0, 40.0);
    g.matrix_mode(GL_MODELVIEW);
    g.load_identity();
    // Set right after load_identity, the light direction is fixed in eye space and does not turn
    // with the scene.
    g.light(GL_LIGHT0, GL_POSITION, light_position);
    g.translate(0, 0, -6.5);
    g.rotate(18, 1, 0, 0);

    g.push_matrix();
    g.rotate(angle, 0, 1, 0);
    g.rotate(angle * 0.5f + 30, 1, 0, 0);
    g.color(0.95f, 0.95f, 0.95f);
    g.call_list(lists);
    g.pop_matrix();

    for (int k = 0; k < 4; ++k) {
      g.push_matrix();
      g.rotate(-angle * 0.5f + 90.0f * float(k), 0, 1, 0);
      // Cubes orbit 90 degrees apart at radius 2.55; angle * π / 90 bobs each one twice per run by
      // up to 0.35, with its phase offset by k.
      g.translate(2.55, 0.35 * std::sin(double(angle) * kPi / 90 + k), 0);
      g.rotate(angle * 2, 1, 1, 0);
      g.scale(0.38f, 0.38f, 0.38f);
      g.color(colours[k][0], colours[k][1], colours[k][2]);
      g.call_list(lists + 1);
      g.pop_matrix();
    }
    run(host, context, buffer);
    // No bitmap here: the frame goes to the window, and the library's capture records it.
    host.lib.swap(context);
    th::pump_messages();
    busy += now_seconds() - start;
    report.frames = frame + 1;
  }
  report.seconds = busy;
  host.lib.free(context);

  // The captures: every kCaptureEvery-th frame, numbered from 000.
  int expected = (host.frames + kCaptureEvery - 1) / kCaptureEvery;
  Image last;
  for (int i = 0; i < expected; ++i) {
    std::string path = "captures\\" + capture_name(i);
    Image image;
    // A missing or unreadable capture ends the scene at once, and later captures are not checked.
    if (!read_bmp(path, image)) {
      report.failure = "no capture " + path;
      return report;
    }
    report.files.push_back("captures/" + capture_name(i));
    std::string problem = check_picture(image);
    if (!problem.empty() && report.failure.empty()) report.failure = capture_name(i) + ": " + problem;
    last = image;
  }
  // last holds the final capture read, and it is kept as scene2.png; a failed write leaves it off
  // the file list.
  if (write_png("scene2.png", last)) report.files.push_back("scene2.png");
  return report;
}

}  // namespace demo

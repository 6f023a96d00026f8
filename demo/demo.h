// The demo host: an emulator stand-in that loads the DLL, writes command
// buffers into its big-endian emulated memory and calls the exports, the way
// an emulated program and its emulator would. Nothing here reaches past the
// exports into the library.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>
#include "test_host.h"

namespace demo {

struct Image;

// What every scene gets: the loaded library, the emulator window and a
// region of emulated memory that command buffers are written into.
struct Host {
  th::Library lib;
  HWND window = nullptr;
  uint32_t command_area = 0;
  uint32_t command_capacity = 0;
  int frames = 48;
};

// A scene either fills in its frames, time and files or says what went wrong.
struct SceneReport {
  std::string title;
  int frames = 0;
  double seconds = 0;
  std::vector<std::string> files;
  std::string failure;
};

SceneReport run_w3d_scene(Host& host);
SceneReport run_gl_scene(Host& host);
SceneReport run_client_array_scene(Host& host);

// Copies the buffer into the command area and runs it on the context;
// returns the buffer's result. A buffer too large for the area is a bug of
// the demo and stops it.
uint32_t run(Host& host, uint32_t context, const th::CommandWriter& buffer);

// Host-order data for the pass-through commands that read through pointers
// (glLightfv and friends hand emulated memory to GL as it is).
uint32_t place_host_floats(std::initializer_list<float> values);

// An emulated bitmap that offscreen pictures are read back into, with the
// nine-word read-back target that names it.
struct Bitmap {
  uint32_t base = 0;
  uint32_t bytes_per_row = 0;
  uint32_t format = 0;
  int width = 0;
  int height = 0;
  uint32_t target = 0;  // emulated address of the read-back target
};

// Allocates the bitmap, fills it with a marker so that a picture that never
// arrives cannot pass for one, and places its read-back target.
Bitmap make_bitmap(int width, int height, uint32_t format);

// Decodes the bitmap, writes it as a PNG file named NAME in the current
// directory and adds the name to the report's files.
Image save_bitmap(const Bitmap& bitmap, const std::string& name, SceneReport& report);

// Seconds on a monotonic clock.
double now_seconds();

}  // namespace demo

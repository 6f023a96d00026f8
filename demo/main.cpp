// The demo host's main program: the emulator's part. It opens the emulator
// window, loads the DLL, stores its resolver in uni_resolve, runs the three
// scenes and reports what they wrote. It exits 0 only when every scene drew
// what it should and the library's log holds no warnings or errors.
//
//   velloranng_demo.exe [--dll=PATH] [--frames=N] [--scene=N]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo.h"

namespace {

// Lines the library writes in a clean run; anything else in the log is a
// warning, a bad command or a GL error.
bool expected_log_line(const std::string& line) {
  for (const char* prefix : {"OpenGL ", "Profile ", "demo: "})
    if (line.compare(0, std::strlen(prefix), prefix) == 0) return true;
  return false;
}

bool tracing() {
  for (const char* name : {"VELLORAN_TRACE", "VELLORAN_TRACE_FRAME"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

std::string file_list(const std::vector<std::string>& files) {
  std::string text;
  // A long run of captures reads better as its first and last file.
  if (files.size() > 4) {
    size_t bmps = 0;
    for (const std::string& f : files) bmps += f.size() > 4 && f.compare(f.size() - 4, 4, ".bmp") == 0;
    if (bmps > 3) {
      std::string first, last, rest;
      for (const std::string& f : files) {
        bool bmp = f.compare(f.size() - 4, 4, ".bmp") == 0;
        if (bmp && first.empty()) first = f;
        if (bmp) last = f;
        if (!bmp) rest += " " + f;
      }
      return first + " .. " + last + " (" + std::to_string(bmps) + " captures)" + rest;
    }
  }
  for (const std::string& f : files) text += (text.empty() ? "" : " ") + f;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dll = "velloranng.dll";
  int only_scene = 0;
  demo::Host host;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--dll=", 6) == 0) dll = argv[i] + 6;
    else if (std::strncmp(argv[i], "--frames=", 9) == 0) host.frames = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--scene=", 8) == 0) only_scene = std::atoi(argv[i] + 8);
    else {
      std::fprintf(stderr, "usage: %s [--dll=PATH] [--frames=N] [--scene=1|2|3]\n", argv[0]);
      return 2;
    }
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);

  host.window = th::create_emulator_window(640, 480, true);
  if (!host.window) {
    std::printf("demo: cannot open the emulator window\n");
    return 1;
  }
  if (!host.lib.load(dll)) {
    std::printf("demo: cannot load %s with its ten exports\n", dll.c_str());
    return 1;
  }
  host.lib.uni_init();
  if (host.lib.vl_protocol_version() != 9) {
    std::printf("demo: the library speaks protocol %u, not 9\n", host.lib.vl_protocol_version());
    return 1;
  }
  host.command_capacity = 1u << 20;
  host.command_area = th::guest().alloc(host.command_capacity);

  typedef demo::SceneReport (*Scene)(demo::Host&);
  const Scene scenes[] = {demo::run_w3d_scene, demo::run_gl_scene, demo::run_client_array_scene};
  int failures = 0;
  for (int n = 1; n <= 3; ++n) {
    if (only_scene && n != only_scene) continue;
    demo::SceneReport r = scenes[n - 1](host);
    double fps = r.seconds > 0 ? r.frames / r.seconds : 0;
    if (r.failure.empty())
      std::printf("scene %d: %s: %d frames, %.1f frames/s; wrote %s\n", n, r.title.c_str(), r.frames, fps,
                  file_list(r.files).c_str());
    else {
      std::printf("scene %d: %s: FAILED after %d frames: %s\n", n, r.title.c_str(), r.frames, r.failure.c_str());
      ++failures;
    }
  }
  host.lib.unload();
  th::destroy_emulator_window(host.window);

  if (!tracing()) {
    int problems = 0;
    for (const std::string& line : th::log_lines())
      if (!expected_log_line(line)) {
        if (!problems++) std::printf("demo: the library's log reports problems:\n");
        std::printf("  %s\n", line.c_str());
      }
    if (problems) ++failures;
  }
  return failures ? 1 : 0;
}

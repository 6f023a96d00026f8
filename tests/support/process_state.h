// Every process-wide variable of the library's linked copy put back to what a
// fresh load has, for the white-box tests that drive it through its vl_
// functions. Call it with no context left (free them first): the registry is
// emptied, not its contexts destroyed. Left out: the pixel converters chosen
// once from the CPU, which the same machine always chooses alike.
#pragma once
#include <cstring>
#include "commands/decoder.h"
#include "commands/extensions.h"
#include "commands/passthrough.h"
#include "commands/passthrough_kept_arrays.h"
#include "host/context.h"
#include "host/exports.h"
#include "host/gl33.h"
#include "host/log.h"
#include "host/settings.h"
#include "offscreen/offscreen.h"
#include "w3d/processor.h"
#include "w3d/processor_primitives.h"
#include "w3d/renderer.h"

inline void reset_process_state() {
  // Host interface and contexts.
  uni_resolve = nullptr;
  context_registry.clear();
  current_context = nullptr;
  next_context_id = 1;
  host_module = nullptr;
  live_window_count = 0;
  gl_version_logged = false;
  close_log();
  // Settings.
  capture_directory.clear();
  capture_interval = 1;
  capture_context_counter = 0;
  trace_frame = -1;
  // Command stream.
  inside_gl_begin = false;
  extension_entry_points = ExtensionEntryPoints{};
  std::memset(recorded_pointers, 0, sizeof recorded_pointers);
  forget_client_arrays();
  // W3D.
  trace_texture_commands = false;
  trace_current_buffer = false;
  vertex_state = VertexState{};
  set_current_renderer(nullptr);
  gl33_entry_points = Gl33EntryPoints{};
  // Offscreen.
  framebuffer_entry_points = FramebufferEntryPoints{};
  read_back_start_ticks = 0;
  picture_write_ticks = 0;
}

// Read-back of an offscreen core context at 640 x 480 and 1920 x 1080.
//
// Per frame: vl_swap_buffers with a read-back target, the vl_execute that
// delivers the picture and, when its fence had not signalled by then, the
// vl_finish_frame that forces it; against the benchmark reading the same
// framebuffer with glReadPixels into its own memory. The same frames are then
// taken apart: the swap, and the completion's map, conversion and unmap,
// each timed on its own; with a memcpy of the mapped picture in place of the
// conversion beside them.
//
// The poll: vl_execute of a one-command buffer with a read-back pending
// against the same with none, while the rasteriser is busy with a frame of
// drawing. llvmpipe copies the picture inside glReadPixels, so the fence of a
// real read-back has always signalled by the next vl_execute, which then
// delivers it (that cost is the per-frame figure). To time the poll as a
// GPU still copying would have it answered, the pending read-back's fence is
// replaced, for the timed executes only, by one placed behind the queued
// drawing; the real one is put back and its picture delivered afterwards.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "bench.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "host/context.h"
#include "host/exports.h"
#include "library_host.h"
#include "offscreen/picture_write.h"

namespace {

constexpr int kRuns = 41;
// Calls per timed run of the poll figures: Wine's performance counter ticks
// every 100 ns, the size of one call, so single calls would be mostly
// rounding.
constexpr int kPolls = 1000;

struct Format {
  uint32_t code;
  uint32_t bytes_per_pixel;
  const char* name;
};
constexpr int kBusyQuads = 160;
constexpr Format kFormats[] = {{4, 2, "16-bit, 4 (RGB565 LE)"}, {2, 3, "24-bit, 2 (R G B)"}};

// A bitmap the size of the picture and the nine-word block that names it.
uint32_t place_target(const Format& f, uint32_t width, uint32_t height) {
  const uint32_t row = width * f.bytes_per_pixel;
  const uint32_t base = th::guest().alloc(row * height);
  return th::guest().place_words({base, row, f.code, width, height, 0, 0, width, height});
}

// Blended quads over the whole picture, then glFlush so that the rasteriser
// starts on them: many milliseconds of work in the background, more than a
// thousand polls take.
th::CommandWriter busy_frame(float width, float height) {
  th::CommandWriter w;
  w.cmd(kW3dSetState, {kW3dStateBlending, 1});
  const float corners[6][2] = {{0, 0}, {width, 0}, {width, height}, {0, 0}, {width, height}, {0, height}};
  for (int q = 0; q < kBusyQuads; ++q) {
    w.header(kW3dPrimitive, W3dPrimitive::kFirstRecord + W3dRecord::kWords * 6);
    w.word(GL_TRIANGLES).word(kW3dVertexColor).word(0).word(0).word(0).word(0).word(6);
    for (const auto& c : corners) {
      w.f32(c[0]).f32(c[1]).f64(0.0).f32(1.0f).f32(0.0f).f32(0.0f).word(0);
      w.f32(0.1f * float(q % 10)).f32(0.5f).f32(0.25f).f32(0.5f).word(0).word(0).word(0).word(0);
    }
  }
  w.cmd(kW3dSetState, {kW3dStateBlending, 0});
  w.cmd(pass_through_op::glFlush);
  return w;
}

// The times of one kind of frame, step by step, one entry per run.
struct Steps {
  std::vector<double> swap, map, convert, unmap, frame;
};

// The frames taken apart: formats 4 and 2, and a memcpy of the mapped
// picture in place of a conversion.
struct StepKind {
  const char* name;
  int format;  // index in kFormats; -1: memcpy
};
constexpr StepKind kStepKinds[] = {{"4 RGB565 LE", 0}, {"2 R G B", 1}, {"memcpy", -1}};
constexpr int kStepKindCount = sizeof(kStepKinds) / sizeof(kStepKinds[0]);

// A frame whose completion is done here, one step at a time, as
// complete_read_back does it when the fence has signalled: vl_swap_buffers
// (the copy into the pack buffer, the fence, the flush), the map, the
// conversion (`write` of the mapped picture) and the unmap.
template <typename Write>
void time_steps(Steps& s, uint32_t id, uint32_t read_back_target, Write write) {
  OffscreenTarget& target = find_context(id)->target;
  const FramebufferEntryPoints& fb = framebuffer_entry_points;
  const double t0 = bench::seconds();
  bench::swap(id, read_back_target);
  const double t1 = bench::seconds();
  if (!target.fence) return bench::fail("the swap started no read-back");
  fb.glClientWaitSync(target.fence, 0, 0);
  GLint saved = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &saved);
  fb.glBindBuffer(GL_PIXEL_PACK_BUFFER, target.pack_buffers[target.pending_pack_buffer & 1]);
  const double t2 = bench::seconds();
  const void* mapped = fb.glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                           GLsizeiptr(target.width) * target.height * 4, GL_MAP_READ_BIT);
  const double t3 = bench::seconds();
  if (mapped) write(static_cast<const uint8_t*>(mapped));
  const double t4 = bench::seconds();
  if (mapped) fb.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  const double t5 = bench::seconds();
  fb.glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(saved));
  fb.glDeleteSync(target.fence);
  target.fence = nullptr;
  const double t6 = bench::seconds();
  if (!mapped) bench::fail("the pack buffer did not map");
  s.swap.push_back(t1 - t0);
  s.map.push_back(t3 - t2);
  s.convert.push_back(t4 - t3);
  s.unmap.push_back(t5 - t4);
  s.frame.push_back(t6 - t0);
}

// The steps of every kind, as ratios to the direct read.
void print_steps(const std::string& title, double reference, const Steps (&steps)[kStepKindCount]) {
  auto row = [&](const char* name, std::vector<double> Steps::*member) {
    bench::GridRow r{name, "", {}, 0};
    for (const Steps& s : steps) r.seconds.push_back(bench::median(s.*member));
    return r;
  };
  std::vector<std::string> columns;
  for (const StepKind& k : kStepKinds) columns.push_back(k.name);
  bench::print_grid(title + ", the per-frame cost step by step (medians of " + std::to_string(kRuns) + ")",
                    "glReadPixels into memory", reference, columns,
                    {row("vl_swap_buffers", &Steps::swap), row("glMapBufferRange", &Steps::map),
                     row("conversion", &Steps::convert), row("glUnmapBuffer", &Steps::unmap),
                     row("the frame", &Steps::frame)});
}

}  // namespace

namespace {

// The per-frame figures at one size; the poll figures with them when asked.
void read_back_at(int kWidth, int kHeight, bool with_polls) {
  const std::string title = "Read-back, offscreen core context " + std::to_string(kWidth) + " x " +
                            std::to_string(kHeight);
  th::guest().reset();
  const uint32_t id = bench::create_context(kWidth, kHeight, kCreateCore | kCreateOffscreen);
  Context* context = find_context(id);
  if (!id || !context) return bench::print_skipped(title.c_str(), "no offscreen core context");
  OffscreenTarget& target = context->target;
  const FramebufferEntryPoints& fb = framebuffer_entry_points;

  th::CommandWriter clear;
  // 0xAARRGGBB, then three words the command carries but does not use.
  clear.cmd(kW3dClearColor, {0xFF336699, 0, 0, 0});
  const bench::Buffer clear_buffer = bench::place(clear, 1);
  bench::execute(id, clear_buffer.address, clear_buffer.length);
  // The one-command buffer: the current colour, which makes no GL call.
  th::CommandWriter one;
  one.cmd(kW3dCurrentColor, {th::fbits(1.0f), th::fbits(0.5f), th::fbits(0.25f), th::fbits(1.0f)});
  const bench::Buffer one_buffer = bench::place(one, 1);
  const bench::Buffer busy = bench::place(busy_frame(float(kWidth), float(kHeight)), kBusyQuads + 3);
  auto execute_one = [&] { bench::execute(id, one_buffer.address, one_buffer.length); };

  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
  uint32_t targets[2];
  for (int i = 0; i < 2; ++i) targets[i] = place_target(kFormats[i], kWidth, kHeight);
  int delivered_by_execute[2] = {0, 0}, frames[2] = {0, 0};
  int polls = 0, still_pending = 0;
  GLsync real_fence = nullptr;

  std::vector<bench::Candidate> candidates;
  // 0: the direct read. 1, 2: a frame's read-back in each format. Each timed
  // read follows an untimed one of its own kind: the first read after a
  // different kind of read costs more, whichever kind it is.
  auto read_directly = [&] { glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data()); };
  candidates.push_back({read_directly, read_directly, nullptr});
  for (int i = 0; i < 2; ++i) {
    auto frame = [&, i] {
      bench::swap(id, targets[i]);
      execute_one();
    };
    candidates.push_back({[&, frame, i] {
                            frame();
                            ++frames[i];
                            if (!target.fence) ++delivered_by_execute[i];
                            bench::finish(id);
                          },
                          [&, frame] {
                            frame();
                            bench::finish(id);
                          },
                          nullptr});
  }
  // 3: the executes with nothing pending, the rasteriser busy.
  if (with_polls) candidates.push_back({[&] {
                          for (int k = 0; k < kPolls; ++k) execute_one();
                        },
                        [&] { bench::execute(id, busy.address, busy.length); }, [] { glFinish(); }});
  // 4: the same with a read-back pending whose copy has not finished.
  if (with_polls) candidates.push_back({[&] {
                          for (int k = 0; k < kPolls; ++k) execute_one();
                          ++polls;
                          if (target.fence) ++still_pending;
                        },
                        [&] {
                          bench::swap(id, targets[0]);
                          real_fence = target.fence;
                          target.fence = nullptr;  // not delivered by the busy frame's execute
                          bench::execute(id, busy.address, busy.length);
                          target.fence = fb.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                          glFlush();
                        },
                        [&] {
                          glFinish();
                          if (target.fence) fb.glDeleteSync(target.fence);
                          target.fence = real_fence;
                          bench::finish(id);
                        }});
  // 5, 6: what the poll is made of: glClientWaitSync on a fence that has not
  // signalled; and for comparison glGetError, a GL call that does nothing.
  GLsync own_fence = nullptr;
  if (with_polls) candidates.push_back({[&] {
                          for (int k = 0; k < kPolls; ++k) fb.glClientWaitSync(own_fence, 0, 0);
                        },
                        [&] {
                          bench::execute(id, busy.address, busy.length);
                          own_fence = fb.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
                          glFlush();
                        },
                        [&] {
                          glFinish();
                          fb.glDeleteSync(own_fence);
                        }});
  if (with_polls) candidates.push_back({[&] {
                          for (int k = 0; k < kPolls; ++k) glGetError();
                        },
                        nullptr, nullptr});
  // Then the frames taken apart, one candidate per kind.
  Steps steps[kStepKindCount];
  std::vector<uint8_t> copy(pixels.size());
  for (int k = 0; k < kStepKindCount; ++k) {
    auto frame = [&, k](Steps& record) {
      const StepKind& kind = kStepKinds[k];
      const int f = kind.format < 0 ? 0 : kind.format;
      time_steps(record, id, targets[f], [&](const uint8_t* picture) {
        if (kind.format < 0) std::memcpy(copy.data(), picture, copy.size());
        else write_picture(picture, kWidth, kHeight, target.pending, uni_resolve);
      });
    };
    // The untimed frame before each run is one of the same kind, its steps not kept.
    candidates.push_back({[&, frame, k] { frame(steps[k]); }, [&, frame] {
                            Steps ignored;
                            frame(ignored);
                          },
                          nullptr});
  }
  const std::vector<double> t = bench::median_times(kRuns, candidates);
  const GLenum error = glGetError();

  std::vector<bench::Row> rows;
  for (int i = 0; i < 2; ++i) rows.push_back({kFormats[i].name, "", t[1 + i]});
  bench::print_table(title + ", per frame: swap with a read-back target + the execute that delivers (median of " +
                         std::to_string(kRuns) + ")",
                     "glReadPixels into memory", t[0], rows, 1.4);
  for (int i = 0; i < 2; ++i)
    std::printf("  %s: the execute after the swap delivered %d of %d pictures, the finish the rest\n",
                kFormats[i].name, delivered_by_execute[i], frames[i]);
  print_steps(title, t[0], steps);
  if (with_polls) {
    bench::print_table(title + ", vl_execute of a one-command buffer, " + std::to_string(kPolls) +
                           " per run, the rasteriser busy (median of " + std::to_string(kRuns) + ")",
                       "nothing pending", t[3], {{"read-back pending", "", t[4]}}, 1.2);
    std::printf("  per execute: %.2f us, %.2f us with the poll; the fence was still unsignalled after the polls\n"
                "  of %d of %d runs: the poll never waited\n",
                t[3] / kPolls * 1e6, t[4] / kPolls * 1e6, still_pending, polls);
    std::printf("  per call: glClientWaitSync of an unsignalled fence %.2f us, glGetError %.2f us\n",
                t[5] / kPolls * 1e6, t[6] / kPolls * 1e6);
  }
  if (error != GL_NO_ERROR) bench::fail("GL error " + std::to_string(error) + " after the read-back runs");
  std::fflush(stdout);
  bench::free_context(id);
}

}  // namespace

void read_back_bench() {
  bench::enter_library_host();
  read_back_at(640, 480, true);
  read_back_at(1920, 1080, false);
}

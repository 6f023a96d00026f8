// W3D primitives: all-in-one primitive commands (0x800F) of 256 vertices each,
// small triangles in one state, executed with vl_execute on a core context,
// against the benchmark drawing the same vertices itself: one glBufferData and
// one glDrawArrays through a program of its own built from the renderer's
// shader sources. Both end with glFlush; the rasterising they queue is waited
// for outside the timing.
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "bench.h"
#include "common/gl.h"
#include "host/gl33.h"
#include "library_host.h"
#include "w3d_bench_scene.h"

namespace {

constexpr int kRuns = 31;
constexpr double kTarget = 1.5;
constexpr uint32_t kPrimitiveCommands = 64;
constexpr uint32_t kRecords = 256;

}  // namespace

void w3d_bench() {
  const std::string title = "W3D primitives, " + std::to_string(kPrimitiveCommands) +
                            " commands 0x800F of 256 vertices (small triangles, one state), core context";
  bench::enter_library_host();
  th::guest().reset();
  const uint32_t id = bench::create_context(640, 480, kCreateCore);
  if (!id || !current_renderer) return bench::print_skipped(title.c_str(), "no core context");
  bench::OwnProgram own;
  if (!bench::make_own_program(own)) return bench::print_skipped(title.c_str(), "own program did not link");

  std::mt19937 rng(11);
  th::CommandWriter writer;
  std::vector<Vertex> vertices;
  for (uint32_t c = 0; c < kPrimitiveCommands; ++c) {
    const std::vector<Vertex> records = bench::small_triangles(rng, kRecords, 640, 480);
    bench::encode_primitive(writer, GL_TRIANGLES, records);
    // The renderer keeps whole triangles only.
    vertices.insert(vertices.end(), records.begin(), records.begin() + (kRecords - kRecords % 3));
  }
  // The same commands without the glFlush that draws them: what decoding and
  // batching alone cost.
  const bench::Buffer decode_only = bench::place(writer, kPrimitiveCommands);
  writer.cmd(pass_through_op::glFlush);
  const bench::Buffer buffer = bench::place(writer, kPrimitiveCommands + 1);

  const Gl33EntryPoints& gl = gl33_entry_points;
  auto settle = [] { glFinish(); };
  const std::vector<bench::Candidate> candidates = {
      {[&] {
         gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(),
                         GL_STREAM_DRAW);
         glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
         glFlush();
       },
       [&] { bench::use_own_program(own); },
       [&] {
         glFinish();
         bench::use_renderer_program();
       }},
      {[&] { bench::execute(id, buffer.address, buffer.length); }, nullptr, settle},
      {[&] { bench::execute(id, decode_only.address, decode_only.length); }, nullptr,
       [] { current_renderer->batch.clear(); }},
  };
  const std::vector<double> t = bench::median_times(kRuns, candidates);
  const GLenum error = glGetError();

  bench::print_table(title + " (median of " + std::to_string(kRuns) + ")",
                     "glBufferData + glDrawArrays", t[0], {{"vl_execute", "", t[1]}}, kTarget);
  std::printf("  %zu vertices drawn; per vertex: direct %.1f ns, vl_execute %.1f ns, of which decoding and "
              "batching %.1f ns\n",
              vertices.size(), t[0] / double(vertices.size()) * 1e9, t[1] / double(vertices.size()) * 1e9,
              t[2] / double(vertices.size()) * 1e9);
  if (error != GL_NO_ERROR) std::printf("  warning: GL error 0x%X after the runs\n", unsigned(error));
  std::fflush(stdout);
  bench::free_own_program(own);
  bench::free_context(id);
}

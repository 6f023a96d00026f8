// Pass-through decoding: buffers of 100,000 GL 1.1 commands executed with
// vl_execute on a legacy context, against the same GL calls made directly.
// Two mixes: colours and vertices of points between glBegin and glEnd, and
// state commands. The calls are timed; the rendering they queue is waited for
// outside the timing.
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "bench.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "library_host.h"

namespace {

constexpr int kRuns = 31;
constexpr double kTarget = 1.3;
constexpr uint32_t kCommands = 100000;

namespace op = pass_through_op;

// glBegin, then a colour and a vertex per point, then glEnd: 100,000 commands.
constexpr int kPoints = (kCommands - 2) / 2;

struct Points {
  std::vector<float> colors;     // r, g, b, a per point
  std::vector<float> positions;  // x, y, z per point
};

Points make_points() {
  Points p;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f), clip(-0.9f, 0.9f);
  for (int i = 0; i < kPoints; ++i) {
    for (int c = 0; c < 4; ++c) p.colors.push_back(unit(rng));
    for (int c = 0; c < 3; ++c) p.positions.push_back(clip(rng));
  }
  return p;
}

th::CommandWriter encode_points(const Points& p) {
  th::CommandWriter w;
  w.cmd(op::glBegin, {GL_POINTS});
  for (int i = 0; i < kPoints; ++i) {
    const float* c = &p.colors[4 * size_t(i)];
    const float* v = &p.positions[3 * size_t(i)];
    w.header(op::glColor4f, 5).f32(c[0]).f32(c[1]).f32(c[2]).f32(c[3]);
    w.header(op::glVertex3f, 4).f32(v[0]).f32(v[1]).f32(v[2]);
  }
  w.cmd(op::glEnd);
  return w;
}

void draw_points_directly(const Points& p) {
  const float* c = p.colors.data();
  const float* v = p.positions.data();
  glBegin(GL_POINTS);
  for (int i = 0; i < kPoints; ++i, c += 4, v += 3) {
    glColor4f(c[0], c[1], c[2], c[3]);
    glVertex3f(v[0], v[1], v[2]);
  }
  glEnd();
}

// The state mix: eight commands, repeated. set_state_directly below makes
// the same eight calls in the same order.
struct StateCommand {
  uint16_t opcode;
  std::vector<uint32_t> args;
};

std::vector<StateCommand> state_cycle() {
  return {
      {op::glEnable, {GL_BLEND}},
      {op::glBlendFunc, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
      {op::glTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR}},
      {op::glAlphaFunc, {GL_GREATER, th::fbits(0.25f)}},
      {op::glDisable, {GL_BLEND}},
      {op::glBlendFunc, {GL_ONE, GL_ZERO}},
      {op::glTexParameteri, {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}},
      {op::glDepthFunc, {GL_LEQUAL}},
  };
}

void set_state_directly() {
  for (uint32_t i = 0; i < kCommands / 8; ++i) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glAlphaFunc(GL_GREATER, 0.25f);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glDepthFunc(GL_LEQUAL);
  }
}

th::CommandWriter encode_state() {
  const std::vector<StateCommand> cycle = state_cycle();
  th::CommandWriter w;
  for (uint32_t i = 0; i < kCommands; ++i) {
    const StateCommand& c = cycle[i % cycle.size()];
    w.header(c.opcode, uint32_t(c.args.size() + 1)).words(c.args);
  }
  return w;
}

}  // namespace

void decoder_bench() {
  const std::string title = "Pass-through decoding, one buffer of 100,000 commands, legacy context";
  bench::enter_library_host();
  th::guest().reset();
  const uint32_t id = bench::create_context(64, 64, 0);
  if (!id) return bench::print_skipped(title.c_str(), "no legacy context");

  // A small viewport: the points cost little to rasterise, the calls dominate.
  glViewport(0, 0, 8, 8);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  const Points points = make_points();
  const bench::Buffer point_buffer = bench::place(encode_points(points), kCommands);
  const bench::Buffer state_buffer = bench::place(encode_state(), kCommands);
  auto settle = [] { glFinish(); };
  const std::vector<bench::Candidate> candidates = {
      {[&] { draw_points_directly(points); }, nullptr, settle},
      {[&] { bench::execute(id, point_buffer.address, point_buffer.length); }, nullptr, settle},
      {[&] { set_state_directly(); }, nullptr, settle},
      {[&] { bench::execute(id, state_buffer.address, state_buffer.length); }, nullptr, settle},
  };
  const std::vector<double> t = bench::median_times(kRuns, candidates);
  const GLenum error = glGetError();

  const std::string runs = " (median of " + std::to_string(kRuns) + ")";
  bench::print_table(title + ": glColor4f and glVertex3f of 49,999 points" + runs,
                     "direct GL calls", t[0], {{"vl_execute", "", t[1]}}, kTarget);
  bench::print_table(title + ": state (glEnable, glBlendFunc, glTexParameteri, ...)" + runs,
                     "direct GL calls", t[2], {{"vl_execute", "", t[3]}}, kTarget);
  std::printf("  per command: direct %.1f ns, vl_execute %.1f ns (points); %.1f ns, %.1f ns (state)\n",
              t[0] / kCommands * 1e9, t[1] / kCommands * 1e9, t[2] / kCommands * 1e9,
              t[3] / kCommands * 1e9);
  if (error != GL_NO_ERROR) std::printf("  warning: GL error 0x%X after the runs\n", unsigned(error));
  std::fflush(stdout);
  bench::free_context(id);
}

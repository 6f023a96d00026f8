// W3D state churn, the worst case for batching: every primitive (one
// triangle) follows a state command, so each is drawn on its own with the
// uniforms brought up to date first. Reported as commands per second, with
// the share of the time that goes to uniform uploads: the run is repeated
// with the renderer's glUniform entry points swapped for ones that do
// nothing, and the difference is what the uploads cost (GL's own work behind
// them included). The reference draws the same triangles with the same state
// changes directly: GL state by its call, shader state by the one or two
// uniforms that it changes; and once more with the GL state changes only,
// which shows what GL itself charges for uniforms that change between draws.
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "bench.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "host/gl33.h"
#include "library_host.h"
#include "w3d_bench_scene.h"

namespace {

constexpr int kRuns = 15;
constexpr uint32_t kPairs = 4000;  // state command + triangle

// W3D numbers of compare functions and blend factors.
constexpr uint32_t kW3dLess = 2, kW3dLequal = 4, kW3dGreater = 5, kW3dAlways = 8;
constexpr uint32_t kW3dZero = 1, kW3dOne = 2, kW3dSrcAlpha = 7, kW3dOneMinusSrcAlpha = 8;

// Eight state commands, half of them shader state (alpha function, fog) and
// half GL state (blend and depth functions).
void encode_state(th::CommandWriter& w, uint32_t step) {
  switch (step % 8) {
    case 0: w.cmd(kW3dAlphaFunc, {kW3dGreater, th::fbits(0.1f)}); break;
    case 1: w.cmd(kW3dBlendFunc, {kW3dSrcAlpha, kW3dOneMinusSrcAlpha}); break;
    case 2: w.cmd(kW3dSetState, {kW3dStateFog, 1}); break;
    case 3: w.cmd(kW3dDepthFunc, {kW3dLequal}); break;
    case 4: w.cmd(kW3dAlphaFunc, {kW3dAlways, th::fbits(0.0f)}); break;
    case 5: w.cmd(kW3dBlendFunc, {kW3dOne, kW3dZero}); break;
    case 6: w.cmd(kW3dSetState, {kW3dStateFog, 0}); break;
    default: w.cmd(kW3dDepthFunc, {kW3dLess}); break;
  }
}

struct Locations {
  GLint alpha_function, alpha_reference, fogging;
};

// With `uniforms` false, the shader state (even steps) is left out.
void set_state_directly(const Locations& u, uint32_t step, bool uniforms) {
  const Gl33EntryPoints& gl = gl33_entry_points;
  if (!uniforms && step % 2 == 0) return;
  switch (step % 8) {
    case 0: gl.glUniform1i(u.alpha_function, GL_GREATER - GL_NEVER); gl.glUniform1f(u.alpha_reference, 0.1f); break;
    case 1: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case 2: gl.glUniform1i(u.fogging, 1); break;
    case 3: glDepthFunc(GL_LEQUAL); break;
    case 4: gl.glUniform1i(u.alpha_function, GL_ALWAYS - GL_NEVER); gl.glUniform1f(u.alpha_reference, 0.0f); break;
    case 5: glBlendFunc(GL_ONE, GL_ZERO); break;
    case 6: gl.glUniform1i(u.fogging, 0); break;
    default: glDepthFunc(GL_LESS); break;
  }
}

// The renderer's uniform entry points, swapped while a run is timed without
// them or while its calls are counted.
struct UniformEntryPoints {
  PFNGLUNIFORM1IPROC i1;
  PFNGLUNIFORM1FPROC f1;
  PFNGLUNIFORM3FPROC f3;
  PFNGLUNIFORM4FPROC f4;
};

UniformEntryPoints real_uniforms;
uint64_t uniform_calls = 0;

UniformEntryPoints current_uniforms() {
  const Gl33EntryPoints& gl = gl33_entry_points;
  return {gl.glUniform1i, gl.glUniform1f, gl.glUniform3f, gl.glUniform4f};
}

void install_uniforms(const UniformEntryPoints& u) {
  Gl33EntryPoints& gl = gl33_entry_points;
  gl.glUniform1i = u.i1;
  gl.glUniform1f = u.f1;
  gl.glUniform3f = u.f3;
  gl.glUniform4f = u.f4;
}

void APIENTRY skip_1i(GLint, GLint) {}
void APIENTRY skip_1f(GLint, GLfloat) {}
void APIENTRY skip_3f(GLint, GLfloat, GLfloat, GLfloat) {}
void APIENTRY skip_4f(GLint, GLfloat, GLfloat, GLfloat, GLfloat) {}
const UniformEntryPoints kSkippedUniforms = {skip_1i, skip_1f, skip_3f, skip_4f};

void APIENTRY count_1i(GLint l, GLint a) { ++uniform_calls; real_uniforms.i1(l, a); }
void APIENTRY count_1f(GLint l, GLfloat a) { ++uniform_calls; real_uniforms.f1(l, a); }
void APIENTRY count_3f(GLint l, GLfloat a, GLfloat b, GLfloat c) { ++uniform_calls; real_uniforms.f3(l, a, b, c); }
void APIENTRY count_4f(GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
  ++uniform_calls;
  real_uniforms.f4(l, a, b, c, d);
}
const UniformEntryPoints kCountedUniforms = {count_1i, count_1f, count_3f, count_4f};

}  // namespace

void churn_bench() {
  const std::string title = "W3D state churn, " + std::to_string(kPairs) +
                            " state commands each followed by a one-triangle 0x800F, core context";
  bench::enter_library_host();
  th::guest().reset();
  const uint32_t id = bench::create_context(640, 480, kCreateCore);
  if (!id || !current_renderer) return bench::print_skipped(title.c_str(), "no core context");
  bench::OwnProgram own;
  if (!bench::make_own_program(own)) return bench::print_skipped(title.c_str(), "own program did not link");
  const Locations locations = {bench::own_uniform(own, "alphaFunction"), bench::own_uniform(own, "alphaReference"),
                               bench::own_uniform(own, "fogging")};

  std::mt19937 rng(13);
  th::CommandWriter writer;
  std::vector<std::vector<Vertex>> triangles;
  for (uint32_t i = 0; i < kPairs; ++i) {
    encode_state(writer, i);
    triangles.push_back(bench::small_triangles(rng, 3, 640, 480));
    bench::encode_primitive(writer, GL_TRIANGLES, triangles.back());
  }
  writer.cmd(pass_through_op::glFlush);
  const uint32_t commands = 2 * kPairs + 1;
  const bench::Buffer buffer = bench::place(writer, commands);
  real_uniforms = current_uniforms();

  const Gl33EntryPoints& gl = gl33_entry_points;
  auto settle = [] { glFinish(); };
  auto run_w3d = [&] { bench::execute(id, buffer.address, buffer.length); };
  auto draw_directly = [&](bool uniforms) {
    return bench::Candidate{[&, uniforms] {
                              for (uint32_t i = 0; i < kPairs; ++i) {
                                set_state_directly(locations, i, uniforms);
                                gl.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(3 * sizeof(Vertex)), triangles[i].data(),
                                                GL_STREAM_DRAW);
                                glDrawArrays(GL_TRIANGLES, 0, 3);
                              }
                              glFlush();
                            },
                            [&] { bench::use_own_program(own); },
                            [] {
                              glFinish();
                              bench::use_renderer_program();
                            }};
  };
  const std::vector<bench::Candidate> candidates = {
      draw_directly(true),
      {run_w3d, nullptr, settle},
      draw_directly(false),
      {run_w3d, [] { install_uniforms(kSkippedUniforms); },
       [] {
         glFinish();
         install_uniforms(real_uniforms);
       }},
  };
  const std::vector<double> t = bench::median_times(kRuns, candidates);

  // One more run, untimed, to count the uploads.
  uniform_calls = 0;
  install_uniforms(kCountedUniforms);
  run_w3d();
  glFinish();
  install_uniforms(real_uniforms);
  const GLenum error = glGetError();

  bench::print_table(title + " (median of " + std::to_string(kRuns) + ")",
                     "direct GL, same state", t[0],
                     {{"vl_execute", "", t[1]},
                      {"direct GL, no uniforms", "", t[2]},
                      {"vl_execute, no glUniform", "", t[3]}},
                     0);
  std::printf("  commands per second: vl_execute %.0f (reference %.0f)\n", commands / t[1], commands / t[0]);
  std::printf("  share of the time in uniform uploads: %.0f %% (%.1f glUniform calls per triangle; the calls\n"
              "  and GL's work for the changed values at the next draw)\n",
              100.0 * (t[1] - t[3]) / t[1], double(uniform_calls) / kPairs);
  std::printf("  no target: reported\n");
  if (error != GL_NO_ERROR) std::printf("  warning: GL error 0x%X after the runs\n", unsigned(error));
  std::fflush(stdout);
  bench::free_own_program(own);
  bench::free_context(id);
}

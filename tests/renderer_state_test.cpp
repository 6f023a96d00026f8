// The renderer record: creation, destruction, the current renderer and the
// state setters with their dirty-flag rules.
#include <cmath>
#include <cstring>
#include <string>

#include "host/gl33.h"
#include "renderer_fixture.h"
#include "test_host.h"
#include "w3d/renderer_shaders.h"

namespace {

using RendererState = RendererTest;

// Checked straight after SetUp: every entry of the uniform table must have been found in the main
// program. The locations must also sit at the indices the kUniform constants name, which two names
// check against GL's own lookup.
TEST_F(RendererState, CreationLeavesDefaultsAndBindings) {
  Renderer& rr = r();
  EXPECT_NE(rr.main_program, 0u);
  EXPECT_NE(rr.depth_program, 0u);
  for (int i = 0; i < kUniformCount; ++i)
    EXPECT_GE(rr.uniform_locations[i], 0) << kUniformNames[i];
  EXPECT_EQ(rr.uniform_locations[kUniformModelView],
            gl33_entry_points.glGetUniformLocation(rr.main_program, "modelView"));
  EXPECT_EQ(rr.uniform_locations[kUniformChromaUpper],
            gl33_entry_points.glGetUniformLocation(rr.main_program, "chromaUpper"));

  EXPECT_FALSE(rr.texturing);
  EXPECT_FALSE(rr.fogging);
  EXPECT_FALSE(rr.alpha_testing);
  EXPECT_TRUE(rr.smooth_shading);
  EXPECT_EQ(rr.alpha_function, uint32_t(GL_ALWAYS));
  EXPECT_EQ(rr.fog_mode, uint32_t(GL_EXP));
  EXPECT_EQ(rr.fog_end, 1.0f);
  EXPECT_EQ(rr.fog_density, 1.0f);
  EXPECT_EQ(rr.env_mode, uint32_t(GL_MODULATE));
  EXPECT_TRUE(rr.uniforms_dirty);
  EXPECT_FALSE(rr.uploaded_texturing);
  const TextureUniforms none = {};
  // memcmp against a value-initialised TextureUniforms fails on any non-zero byte of the cache.
  EXPECT_EQ(std::memcmp(&rr.texture_uniform_cache, &none, sizeof none), 0);
  const float white[4] = {1, 1, 1, 1}, origin[4] = {0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(rr.current_color, white, sizeof white), 0);
  EXPECT_EQ(std::memcmp(rr.current_texcoord, origin, sizeof origin), 0);
  // No primitive has begun yet, so the batch mode sits at GL_POINTS.
  EXPECT_EQ(rr.batch_mode, uint32_t(GL_POINTS));
  EXPECT_TRUE(rr.batch.empty());
  EXPECT_TRUE(rr.textures.empty());

  // Bound once for good: the main program, the vertex array and the buffer
  // with its three attributes of four floats in 48-byte vertices.
  GLint program = 0, array = 0, buffer = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  EXPECT_EQ(GLuint(program), rr.main_program);
  EXPECT_EQ(GLuint(array), rr.vertex_array);
  EXPECT_EQ(GLuint(buffer), rr.vertex_buffer);
  // Fetched by name and asserted non-null first, since the loop below calls through it unchecked.
  auto get_attrib_iv = gl_entry_point_as<PFNGLGETVERTEXATTRIBIVPROC>("glGetVertexAttribiv");
  ASSERT_NE(get_attrib_iv, nullptr);
  // Attributes 0 to 2 are each four floats; a stride of 48 = 3 × 4 × 4 bytes means all three sit
  // interleaved in one vertex.
  for (GLuint a = 0; a < 3; ++a) {
    GLint enabled = 0, size = 0, stride = 0, type = 0;
    get_attrib_iv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    get_attrib_iv(a, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    get_attrib_iv(a, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    get_attrib_iv(a, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    EXPECT_EQ(enabled, 1) << a;
    EXPECT_EQ(size, 4) << a;
    EXPECT_EQ(stride, 48) << a;
    EXPECT_EQ(type, GL_FLOAT) << a;
  }
}

// model_view is read column-major, element (row, col) at m[col * 4 + row], as the lambda
// multiplies it. It takes renderer pixels (origin top left, y down) to clip space: x_clip = x /
// 320 − 1 and y_clip = 1 − y / 240. So (320, 240) maps to the centre, (0, 480) to the bottom-left
// corner and (640, 0) to the top-right, and z passes through unchanged, 0.25 to 0.25.
TEST_F(RendererState, PixelToClipMatrix) {
  const float* m = r().model_view;
  auto clip = [m](float x, float y, float z, float out[4]) {
    const float v[4] = {x, y, z, 1.0f};
    for (int row = 0; row < 4; ++row) {
      out[row] = 0.0f;
      for (int col = 0; col < 4; ++col) out[row] += m[col * 4 + row] * v[col];
    }
  };
  float c[4];
  clip(320, 240, 0.25f, c);
  EXPECT_FLOAT_EQ(c[0], 0.0f);
  EXPECT_FLOAT_EQ(c[1], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 0.25f);
  EXPECT_FLOAT_EQ(c[3], 1.0f);
  clip(0, 480, 0, c);
  EXPECT_FLOAT_EQ(c[0], -1.0f);
  EXPECT_FLOAT_EQ(c[1], -1.0f);
  clip(640, 0, 0, c);
  EXPECT_FLOAT_EQ(c[0], 1.0f);
  EXPECT_FLOAT_EQ(c[1], 1.0f);
}

TEST_F(RendererState, ColourAndTexcoordSetters) {
  // The byte setters keep the low eight bits and divide by 255: 0x1FF keeps 0xFF and gives 1.0,
  // 0x80 gives 128 / 255, and 0x100 keeps 0 and gives 0, not a clamped 1.
  set_color_rgba_bytes(0x1FF, 0x80, 0, 0x100);
  EXPECT_EQ(r().current_color[0], 1.0f);
  EXPECT_EQ(r().current_color[1], 128.0f / 255.0f);
  EXPECT_EQ(r().current_color[2], 0.0f);
  EXPECT_EQ(r().current_color[3], 0.0f);
  // 0x166 keeps 0x66 = 102; the RGB forms set alpha back to 1.
  set_color_rgb_bytes(0x33, 0x166, 0xFF);
  EXPECT_EQ(r().current_color[1], 102.0f / 255.0f);
  EXPECT_EQ(r().current_color[3], 1.0f);
  set_color_rgb(0.25f, 0.5f, 0.75f);
  EXPECT_EQ(r().current_color[3], 1.0f);
  // set_texcoord_st after the full form resets r and q to 0 and 1 rather than keeping 3 and 4.
  set_texcoord_strq(1, 2, 3, 4);
  set_texcoord_st(5, 6);
  const float st[4] = {5, 6, 0, 1};
  EXPECT_EQ(std::memcmp(r().current_texcoord, st, sizeof st), 0);

  // They never draw: the batch keeps its vertices.
  begin_primitive(GL_POINTS);
  emit_vertex_xy(1, 1);
  end_primitive();
  // These setters run after end_primitive, and the one point stays batched.
  set_color_rgba(0, 0, 0, 0);
  set_texcoord_st(0, 0);
  EXPECT_EQ(r().batch.size(), 1u);
}

// Every setter draws the pending batch; the table says what it stores and
// whether it marks the state uniforms dirty.
struct SetterCase {
  // Each case names itself, runs its setter calls, and gives the expected dirty flag and a
  // predicate on the record afterwards.
  const char* what;
  void (*call)();
  bool dirty;
  bool (*check)(const Renderer&);
};

// Components outside 0 to 1 show clamping, −0.5 to 0 and 1.5 to 1; kColour + 1 serves as the
// single value 0.25.
const float kColour[4] = {-0.5f, 0.25f, 1.5f, 1.0f};

// Alpha functions outside GL_NEVER to GL_ALWAYS are ignored without marking dirty, and accepted
// ones clamp the reference to 0..1 (1.5 to 1, −0.25 to 0). A negative density, a bad fog mode and
// GL_ADD leave the old value but still mark dirty, while a tex-env call for another target or
// parameter marks nothing. Fog modes given as floats are truncated: GL_EXP2 + 0.7 is GL_EXP2,
// GL_EXP2 + 1 matches no mode, and NaN changes nothing.
const SetterCase kSetterCases[] = {
    {"alpha below GL_NEVER", [] { renderer_alpha_func(GL_NEVER - 1, 0.5f); }, false,
     [](const Renderer& r) { return r.alpha_function == GL_ALWAYS && r.alpha_reference == 0; }},
    {"alpha above GL_ALWAYS", [] { renderer_alpha_func(GL_ALWAYS + 1, 0.5f); }, false,
     [](const Renderer& r) { return r.alpha_function == GL_ALWAYS && r.alpha_reference == 0; }},
    {"alpha greater 1.5", [] { renderer_alpha_func(GL_GREATER, 1.5f); }, true,
     [](const Renderer& r) { return r.alpha_function == GL_GREATER && r.alpha_reference == 1; }},
    {"alpha less -0.25", [] { renderer_alpha_func(GL_LESS, -0.25f); }, true,
     [](const Renderer& r) { return r.alpha_function == GL_LESS && r.alpha_reference == 0; }},
    {"negative density", [] { renderer_fog_f(GL_FOG_DENSITY, -0.5f); }, true,
     [](const Renderer& r) { return r.fog_density == 1.0f; }},
    {"density", [] { renderer_fog_f(GL_FOG_DENSITY, 0.0f); }, true,
     [](const Renderer& r) { return r.fog_density == 0.0f; }},
    {"fog start and end",
     [] {
       renderer_fog_f(GL_FOG_START, 2.0f);
       // The integer form stores 7 as fog_end 7.0.
       renderer_fog_i(GL_FOG_END, 7);
     },
     true, [](const Renderer& r) { return r.fog_start == 2.0f && r.fog_end == 7.0f; }},
    {"fog mode EXP2 + 0.7", [] { renderer_fog_f(GL_FOG_MODE, float(GL_EXP2) + 0.7f); }, true,
     [](const Renderer& r) { return r.fog_mode == GL_EXP2; }},
    {"fog mode EXP2 + 1", [] { renderer_fog_f(GL_FOG_MODE, float(GL_EXP2) + 1.0f); }, true,
     [](const Renderer& r) { return r.fog_mode == GL_EXP; }},
    {"fog mode NaN", [] { renderer_fog_f(GL_FOG_MODE, std::nanf("")); }, true,
     [](const Renderer& r) { return r.fog_mode == GL_EXP; }},
    {"fog_i linear", [] { renderer_fog_i(GL_FOG_MODE, GL_LINEAR); }, true,
     [](const Renderer& r) { return r.fog_mode == GL_LINEAR; }},
    {"fog_i bad mode", [] { renderer_fog_i(GL_FOG_MODE, 0); }, true,
     [](const Renderer& r) { return r.fog_mode == GL_EXP; }},
    {"unknown fog pname", [] { renderer_fog_f(0x1234, 3.0f); }, true,
     [](const Renderer& r) { return r.fog_start == 0 && r.fog_end == 1 && r.fog_density == 1; }},
    {"fog colour clamped", [] { renderer_fog_fv(GL_FOG_COLOR, kColour); }, true,
     [](const Renderer& r) {
       return r.fog_color[0] == 0 && r.fog_color[1] == 0.25f && r.fog_color[2] == 1 &&
              r.fog_color[3] == 1;
     }},
    {"fog_fv density", [] { renderer_fog_fv(GL_FOG_DENSITY, kColour + 1); }, true,
     [](const Renderer& r) { return r.fog_density == 0.25f; }},
    {"shade flat", [] { renderer_shade_model(GL_FLAT); }, true,
     [](const Renderer& r) { return !r.smooth_shading; }},
    {"shade 0 is smooth",
     [] {
       // Flat comes first, so the check shows 0 switching back to smooth rather than the default
       // surviving.
       renderer_shade_model(GL_FLAT);
       renderer_shade_model(0);
     },
     true, [](const Renderer& r) { return r.smooth_shading; }},
    {"env mode GL_ADD", [] { renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD); },
     true, [](const Renderer& r) { return r.env_mode == GL_MODULATE; }},
    {"env mode decal", [] { renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL); },
     true, [](const Renderer& r) { return r.env_mode == GL_DECAL; }},
    {"env other target", [] { renderer_tex_env_i(GL_TEXTURE_2D, GL_TEXTURE_ENV_MODE, GL_DECAL); },
     false, [](const Renderer& r) { return r.env_mode == GL_MODULATE; }},
    {"env other pname", [] { renderer_tex_env_i(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, GL_DECAL); },
     false, [](const Renderer& r) { return r.env_mode == GL_MODULATE; }},
    {"env fv mode", [] {
       // GL_REPLACE + 0.5 truncates to GL_REPLACE.
       const float v[4] = {float(GL_REPLACE) + 0.5f, 0, 0, 0};
       renderer_tex_env_fv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, v);
     },
     true, [](const Renderer& r) { return r.env_mode == GL_REPLACE; }},
    {"env fv colour", [] { renderer_tex_env_fv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, kColour); },
     true,
     [](const Renderer& r) {
       // Clamped per component like the fog colour: −0.5 to 0, 1.5 to 1.
       return r.env_color[0] == 0 && r.env_color[1] == 0.25f && r.env_color[2] == 1;
     }},
    {"env fv other target", [] { renderer_tex_env_fv(0, GL_TEXTURE_ENV_COLOR, kColour); }, false,
     [](const Renderer& r) { return r.env_color[1] == 0; }},
    {"enable fog", [] { renderer_enable(GL_FOG); }, true,
     [](const Renderer& r) { return r.fogging; }},
    {"enable alpha test and texturing",
     [] {
       renderer_enable(GL_ALPHA_TEST);
       renderer_enable(GL_TEXTURE_2D);
     },
     true, [](const Renderer& r) { return r.alpha_testing && r.texturing; }},
    {"enable depth test", [] { renderer_enable(GL_DEPTH_TEST); }, false,
     [](const Renderer&) { return glIsEnabled(GL_DEPTH_TEST) == GL_TRUE; }},
    {"disable blend", [] {
       // Blend is enabled in GL directly, so the check shows renderer_disable passing GL_BLEND on
       // to GL; neither this nor the depth test marks the state uniforms dirty.
       glEnable(GL_BLEND);
       renderer_disable(GL_BLEND);
     },
     false, [](const Renderer&) { return glIsEnabled(GL_BLEND) == GL_FALSE; }},
    {"chroma test", [] { renderer_chroma_test(true); }, false,
     [](const Renderer& r) { return r.chroma_testing; }},
};

// fresh() gives every case the creation state, so no case leaks into the next. The dirty flag is
// cleared by hand because creation leaves it set, which would hide a setter that fails to set it.
// The single batched point shows whether the setter drew the batch first.
TEST_F(RendererState, SettersDrawTheBatchAndMarkDirtyByTheirRules) {
  for (const SetterCase& c : kSetterCases) {
    fresh();
    r().uniforms_dirty = false;
    begin_primitive(GL_POINTS);
    emit_vertex_xy(10.5f, 10.5f);
    end_primitive();
    ASSERT_EQ(r().batch.size(), 1u);
    c.call();
    EXPECT_TRUE(r().batch.empty()) << c.what;
    EXPECT_EQ(r().uniforms_dirty, c.dirty) << c.what;
    EXPECT_TRUE(c.check(r())) << c.what;
  }
}

TEST_F(RendererState, EmulatedCapabilitiesDoNotReachGl) {
  // GL_FOG and friends are not core capabilities: passing them on would
  // leave GL errors behind.
  renderer_enable(GL_FOG);
  renderer_enable(GL_ALPHA_TEST);
  renderer_disable(GL_TEXTURE_2D);
  // The three calls together leave no GL error pending.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererState, DestroyDropsTheBatchAndLeavesNoneCurrent) {
  auto is_program = gl_entry_point_as<PFNGLISPROGRAMPROC>("glIsProgram");
  ASSERT_NE(is_program, nullptr);
  Renderer* fixture = current_renderer;
  // create_renderer makes the new renderer current, so the triangle below goes into its batch and
  // not the fixture's.
  Renderer* other = create_renderer(100, 100);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(current_renderer, other);
  const GLuint programs[2] = {other->main_program, other->depth_program};
  begin_primitive(GL_TRIANGLES);
  set_color_rgb(1, 0, 0);
  emit_vertex_xy(0, 0);
  emit_vertex_xy(100, 0);
  emit_vertex_xy(0, 100);
  end_primitive();
  ASSERT_EQ(other->batch.size(), 3u);

  // Destroyed while another renderer is current: none is current afterwards.
  set_current_renderer(fixture);
  destroy_renderer(other);
  EXPECT_FALSE(has_current_renderer());
  // Pixel (5, 5) lies inside the red triangle; red 0 shows that destroy dropped the batch instead
  // of drawing it.
  EXPECT_EQ(rt::pixel_at(5, 5).r, 0) << "the dropped batch was drawn";
  // The other renderer's creation rebound program, array and buffer; once
  // its main program is no longer in use GL lets go of both programs.
  fresh();
  for (GLuint p : programs) EXPECT_FALSE(is_program(p));
}

TEST_F(RendererState, DiscardMakesNoGlCall) {
  // For a GL context that cannot be made current any more: the record goes,
  // GL's objects are left to go with their context.
  auto is_program = gl_entry_point_as<PFNGLISPROGRAMPROC>("glIsProgram");
  // Made as above but discarded: GL keeps both programs, as the is_program checks show.
  Renderer* other = create_renderer(100, 100);
  ASSERT_NE(other, nullptr);
  const GLuint programs[2] = {other->main_program, other->depth_program};
  discard_renderer(other);
  EXPECT_FALSE(has_current_renderer());
  for (GLuint p : programs) EXPECT_TRUE(is_program(p));
  // fresh() rebinds the fixture's program before the test deletes the leftover programs itself,
  // since every later test shares the context.
  fresh();
  for (GLuint p : programs) gl33_entry_points.glDeleteProgram(p);
}

// ---------------------------------------------------------------------------
// Shader failures: compile_shader logs the compiler's words, link_program the
// linker's, and create_renderer gives up without a renderer.

const char kBrokenFragment[] = "#version 330 core\nvoid main() { this is not glsl }\n";

TEST_F(RendererState, BrokenShaderLogsBothWarnings) {
  const std::string marker = rt::log_marker();
  // link_program returns 0 when the fragment source fails to compile.
  EXPECT_EQ(link_program(kMainVertexSource, kBrokenFragment), 0u);
  std::vector<std::string> lines = rt::log_lines_after(marker);
  ASSERT_GE(lines.size(), 2u);
  // rfind(prefix, 0) == 0 is a starts-with check: the first line after the marker must be the
  // compiler's warning.
  EXPECT_EQ(lines[0].rfind("Warning: shader: ", 0), 0u) << lines[0];
  size_t program_line = 1;
  while (program_line < lines.size() &&
         lines[program_line].rfind("Warning: shader program: ", 0) != 0)
    ++program_line;  // the compiler's log may span lines
  EXPECT_LT(program_line, lines.size());
}
}  // namespace

namespace {

// The real entry points the wrappers forward to, saved before patching; created_programs collects
// every name glCreateProgram returns during creation.
PFNGLSHADERSOURCEPROC real_shader_source = nullptr;
PFNGLCREATEPROGRAMPROC real_create_program = nullptr;
std::vector<GLuint> created_programs;

// Hands GL a broken text in place of the depth-only fragment source.
void APIENTRY breaking_shader_source(GLuint shader, GLsizei count, const GLchar* const* strings,
                                     const GLint* lengths) {
  // The match is by pointer, not by text: only a single-string call passing kDepthFragmentSource
  // itself is swapped, so the main program still compiles.
  if (count == 1 && strings[0] == kDepthFragmentSource) {
    const char* broken = kBrokenFragment;
    real_shader_source(shader, 1, &broken, lengths);
    return;
  }
  real_shader_source(shader, count, strings, lengths);
}

// Forwards to the real call and records the name, so the test can check afterwards that each
// program made was deleted.
GLuint APIENTRY recording_create_program() {
  GLuint p = real_create_program();
  created_programs.push_back(p);
  return p;
}

TEST_F(RendererState, FailedDepthProgramFailsCreation) {
  const std::string marker = rt::log_marker();
  auto is_program = gl_entry_point_as<PFNGLISPROGRAMPROC>("glIsProgram");
  // The table is restored straight after create_renderer and before any ASSERT can return from the
  // test, so no later test runs with the patched entry points.
  Gl33EntryPoints saved = gl33_entry_points;
  real_shader_source = saved.glShaderSource;
  real_create_program = saved.glCreateProgram;
  created_programs.clear();
  gl33_entry_points.glShaderSource = breaking_shader_source;
  gl33_entry_points.glCreateProgram = recording_create_program;
  Renderer* made = create_renderer(rt::kWidth, rt::kHeight);
  gl33_entry_points = saved;

  EXPECT_EQ(made, nullptr);
  EXPECT_FALSE(has_current_renderer());
  // Two programs: the main one, which links, then the depth one, which fails; both must be gone.
  ASSERT_EQ(created_programs.size(), 2u);
  EXPECT_FALSE(is_program(created_programs[0])) << "the main program that linked is deleted";
  EXPECT_FALSE(is_program(created_programs[1]));
  std::vector<std::string> lines = rt::log_lines_after(marker);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().rfind("Warning: shader: ", 0), 0u) << lines.front();
  bool program_warning = false;
  for (const std::string& l : lines) program_warning |= l.rfind("Warning: shader program: ", 0) == 0;
  EXPECT_TRUE(program_warning);
  // Failed creation leaves no renderer current; fresh() puts the fixture's renderer back.
  fresh();
}

}  // namespace

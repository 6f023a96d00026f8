/*
 * Sets up one hidden Win32 window and one OpenGL 3.3 core context per process, with drawing going
 * to a framebuffer object, and gives the renderer tests a single shared renderer that is put back
 * to its freshly created state before each test. SetUp makes the context current (creating it on
 * first use), creates the renderer once, and calls fresh, which resets GL state, assigns the saved
 * copy over the renderer and rebinds its program, vertex array and buffer. CallCounter replaces
 * six entries of gl33_entry_points with wrappers that count calls and forward to the saved
 * originals until it is destroyed. Pixel, depth and stencil reads flip y so tests address pixels
 * from the top-left, and log_marker with log_lines_after lets a test read only the log lines
 * written after a point.
 */
#include "renderer_fixture.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>

#include "host/gl33.h"
#include "host/log.h"
#include "legacy_gl.h"

namespace rt {

namespace {

// fetch_gl_entry_points pairs these members with kFramebufferNames by position, so a new member
// needs its name at the same index.
struct FramebufferEntryPoints {
  PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers;
  PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer;
  PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatus;
};
// In member order.
const char* const kFramebufferNames[] = {
    "glGenFramebuffers",     "glBindFramebuffer",         "glGenRenderbuffers",
    "glBindRenderbuffer",    "glRenderbufferStorage",     "glFramebufferRenderbuffer",
    "glCheckFramebufferStatus"};

// tried makes creation run at most once per process, even when it fails; ok keeps the result;
// window, dc and gl are kept so each test can make the context current again.
struct SharedContext {
  bool tried = false;
  bool ok = false;
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC gl = nullptr;
};

SharedContext shared;

bool create_shared_context() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  // CS_OWNDC gives the window a private device context, so the dc fetched once stays usable for
  // every later wglMakeCurrent.
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = "VelloranNGRendererTest";
  RegisterClassA(&wc);
  shared.window = CreateWindowExA(0, wc.lpszClassName, "renderer tests", WS_POPUP, 0, 0, kWidth,
                                  kHeight, nullptr, nullptr, instance, nullptr);
  if (!shared.window) return false;
  shared.dc = GetDC(shared.window);
  // Only the framebuffer object is drawn into: the window needs no alpha.
  if (!th::set_gl_pixel_format(shared.dc, 0)) return false;
  // wglCreateContextAttribsARB can only be fetched while some context is current, hence this
  // throwaway legacy context.
  HGLRC temporary = wglCreateContext(shared.dc);
  if (!temporary || !wglMakeCurrent(shared.dc, temporary)) return false;
  auto create_attribs =
      gl_entry_point_as<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
  const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
                            WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
  // Without the ARB function shared.gl stays null and the check below returns false.
  if (create_attribs) shared.gl = create_attribs(shared.dc, nullptr, attributes);
  // The temporary context is released and deleted before the core context is made current, so only
  // the core context remains.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(temporary);
  if (!shared.gl || !wglMakeCurrent(shared.dc, shared.gl)) return false;

  // Drawing goes to a framebuffer object: its pixels are ours whatever the
  // window system does with the window.
  FramebufferEntryPoints fb;
  if (!fetch_gl_entry_points(fb, kFramebufferNames)) return false;
  GLuint framebuffer = 0, buffers[2] = {0, 0};
  fb.glGenFramebuffers(1, &framebuffer);
  fb.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  fb.glGenRenderbuffers(2, buffers);
  fb.glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
  // RGBA8 colour matches the 4-byte GL_RGBA reads of pixel_at; the combined depth-stencil buffer
  // is what depth_at and stencil_at read.
  fb.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
  fb.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
  fb.glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
  fb.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
  fb.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                               buffers[1]);
  if (fb.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  // A full-size viewport so each framebuffer pixel corresponds to one test coordinate.
  glViewport(0, 0, kWidth, kHeight);
  return true;
}

// GL state back to what a new context starts with, for what the tests touch.
void reset_gl_state() {
  const GLenum capabilities[] = {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_SCISSOR_TEST,
                                 GL_COLOR_LOGIC_OP};
  for (GLenum c : capabilities) glDisable(c);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glStencilMask(0xFFFFFFFFu);
  glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glPointSize(1.0f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, 0);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glClearColor(0, 0, 0, 0);
  glClearDepth(1.0);
  glClearStencil(0);
  // glClear obeys the colour, depth and stencil write masks, so the masks are reset before it;
  // every pixel then reads (0, 0, 0, 0), depth 1 and stencil 0.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Drains queued errors, so a test checking glGetError sees only errors its own calls raised.
  while (glGetError() != GL_NO_ERROR) {
  }
}

// Created once in SetUp and reused by every test.
Renderer* test_renderer = nullptr;
// Copied back over test_renderer by fresh before each test.
Renderer* pristine = nullptr;  // the state right after creation

// The wrappers dereference this, so they are installed only while a CallCounter exists.
CallCounter* active_counter = nullptr;
Gl33EntryPoints saved_entry_points;

// Each wrapper counts the call on the active counter, then forwards it unchanged to the table
// saved when counting began.
void APIENTRY count_uniform1i(GLint l, GLint v) {
  ++active_counter->uniform1i;
  saved_entry_points.glUniform1i(l, v);
}
void APIENTRY count_uniform1f(GLint l, GLfloat v) {
  ++active_counter->uniform1f;
  saved_entry_points.glUniform1f(l, v);
}
void APIENTRY count_uniform3f(GLint l, GLfloat a, GLfloat b, GLfloat c) {
  ++active_counter->uniform3f;
  saved_entry_points.glUniform3f(l, a, b, c);
}
void APIENTRY count_uniform4f(GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
  ++active_counter->uniform4f;
  saved_entry_points.glUniform4f(l, a, b, c, d);
}
void APIENTRY count_generate_mipmap(GLenum target) {
  ++active_counter->generate_mipmap;
  saved_entry_points.glGenerateMipmap(target);
}
void APIENTRY count_buffer_data(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
  ++active_counter->buffer_data;
  // Keeps the size of the latest upload; the tests compare it with vertex count × 48, for example
  // 65536 × 48 for a flushed batch plus one point.
  active_counter->last_buffer_bytes = int64_t(size);
  saved_entry_points.glBufferData(target, size, data, usage);
}

}  // namespace

// The first call attempts creation and prints a single message on failure; every later call
// returns false at once if that attempt failed.
bool make_core_context_current() {
  if (!shared.tried) {
    shared.tried = true;
    shared.ok = create_shared_context();
    if (!shared.ok) std::fprintf(stderr, "no OpenGL 3.3 core context for the renderer tests\n");
  }
  if (!shared.ok || !wglMakeCurrent(shared.dc, shared.gl)) return false;
  // Another test may have loaded a set of its own in the meantime.
  return load_gl33_entry_points();
}

// One counter at a time: a second would take over active_counter and save the already wrapped
// table as the originals.
CallCounter::CallCounter() {
  active_counter = this;
  saved_entry_points = gl33_entry_points;
  gl33_entry_points.glUniform1i = count_uniform1i;
  gl33_entry_points.glUniform1f = count_uniform1f;
  gl33_entry_points.glUniform3f = count_uniform3f;
  gl33_entry_points.glUniform4f = count_uniform4f;
  gl33_entry_points.glGenerateMipmap = count_generate_mipmap;
  gl33_entry_points.glBufferData = count_buffer_data;
}

// Restores the whole table saved at construction, which also undoes any other change made to
// gl33_entry_points while counting.
CallCounter::~CallCounter() {
  gl33_entry_points = saved_entry_points;
  active_counter = nullptr;
}

// Counts uniform uploads only; mipmap and buffer uploads are counted separately. The draw test
// expects 4 + 11 on the first draw.
int CallCounter::uniform_calls() const { return uniform1i + uniform1f + uniform3f + uniform4f; }

// The process id plus a per-process counter makes each marker distinct from markers written by
// earlier calls or other processes into the same log.
std::string log_marker() {
  static unsigned counter = 0;
  char text[64];
  std::snprintf(text, sizeof text, "renderer test marker %lu-%u", GetCurrentProcessId(), ++counter);
  write_log_line(text);
  return text;
}

// Searches the current directory, the temp directory and then temp subdirectories named
// vl-test-<pid>-*; in the first log file containing the marker it returns the lines after its last
// occurrence, and it returns an empty list if no file has it.
std::vector<std::string> log_lines_after(const std::string& marker) {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  // GetTempPathA's result already ends in a backslash; the current directory needs one added.
  std::vector<std::string> candidates = {std::string(current) + "\\", base};
  char pattern[MAX_PATH];
  std::snprintf(pattern, sizeof pattern, "%svl-test-%lu-*", base, GetCurrentProcessId());
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      candidates.push_back(std::string(base) + found.cFileName + "\\");
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  for (const std::string& dir : candidates) {
    std::ifstream in(dir + "VelloranNGLog.txt");
    std::vector<std::string> lines;
    bool seen = false;
    std::string line;
    while (std::getline(in, line)) {
      // Drops the carriage return of CRLF lines so the comparison with the marker is exact.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (seen) lines.push_back(line);
      // Clearing on every match keeps only what follows the last copy: for a, marker, b, marker, c
      // the result is {c}.
      if (line == marker) {
        seen = true;
        lines.clear();
      }
    }
    // The first candidate file with the marker wins, even if a later one also has it.
    if (seen) return lines;
  }
  return {};
}

Rgba pixel_at(int x, int y) {
  uint8_t p[4] = {0, 0, 0, 0};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL rows count from the bottom, so y = 0 at the top becomes row kHeight - 1.
  glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

// Samples square i at (20i + 5, 5), for example (65, 5) for i = 3.
Rgba case_square_pixel(size_t i) { return pixel_at(int(20 * i) + 5, 5); }

// Each channel separately, by absolute difference; tolerance 0 means an exact match.
bool close_to(const Rgba& got, const Rgba& want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const Rgba& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

float depth_at(int x, int y) {
  // Starts outside the [0, 1] depth range so a read that wrote nothing is visible.
  float d = -1.0f;
  glReadPixels(x, kHeight - 1 - y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
  return d;
}

uint32_t stencil_at(int x, int y) {
  // Starts above any 8-bit stencil value so a read that wrote nothing is visible.
  GLuint s = 0xDEADu;
  glReadPixels(x, kHeight - 1 - y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_INT, &s);
  return s;
}

// Two triangles, each with the same winding, covering [x0, x1] × [y0, y1]; each corner's texture
// coordinate is set before the vertex is emitted. With integer corners a 1 × 1 rect covers exactly
// one pixel.
void draw_rect(float x0, float y0, float x1, float y1, float z, float s0, float t0, float s1,
               float t1) {
  begin_primitive(GL_TRIANGLES);
  const float corners[6][4] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x0, y1, s0, t1},
                               {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
  for (const auto& c : corners) {
    set_texcoord_st(c[2], c[3]);
    emit_vertex_xyz(c[0], c[1], z);
  }
  end_primitive();
}

}  // namespace rt

void RendererTest::SetUp() {
  // Without a context, ASSERT ends this test before any renderer call.
  ASSERT_TRUE(rt::make_core_context_current());
  // One renderer for the process (its programs' first draw is what costs),
  // put back to the state it was created in before every test.
  if (!rt::test_renderer) {
    rt::test_renderer = create_renderer(rt::kWidth, rt::kHeight);
    ASSERT_NE(rt::test_renderer, nullptr);
    // Snapshot taken before any test has drawn or changed state.
    rt::pristine = new Renderer(*rt::test_renderer);
  }
  fresh();
}

// The order matters: GL state is reset and the pristine copy assigned first, then the program,
// vertex array and buffer stored in that copy are bound, so the context's bindings agree with the
// restored renderer.
void RendererTest::fresh() {
  set_current_renderer(rt::test_renderer);
  rt::reset_gl_state();
  *rt::test_renderer = *rt::pristine;
  const Gl33EntryPoints& gl = gl33_entry_points;
  gl.glUseProgram(rt::test_renderer->main_program);
  gl.glBindVertexArray(rt::test_renderer->vertex_array);
  gl.glBindBuffer(GL_ARRAY_BUFFER, rt::test_renderer->vertex_buffer);
}

void RendererTest::TearDown() {
  // Leave nothing pending for the next test, and nothing current that a
  // later test of another group could draw with by accident.
  if (current_renderer) flush_batch();
  set_current_renderer(nullptr);
}

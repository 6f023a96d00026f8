// Depth and stencil values written as points of size 1 through the
// depth-only program, with colour writes off. The GL state changed for the
// draw is queried first and put back afterwards.
#include "w3d/renderer_spans.h"

#include <new>
#include <vector>

#include "common/gl.h"
#include "host/gl33.h"
#include "w3d/renderer.h"
#include "w3d/renderer_state.h"

namespace {

Vertex point_vertex(float x, float y, float z) {
  return Vertex{{x, y, z, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
}

void upload(const std::vector<Vertex>& vertices) {
  gl33_entry_points.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)),
                                 vertices.data(), GL_STREAM_DRAW);
}

// What a depth span changes besides the state every span draw changes.
struct DepthSpanState {
  GLboolean depth_mask = GL_TRUE;
  GLint depth_func = GL_LESS;

  void save() {
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
  }
  void set() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_TRUE);
  }
  void restore(GLboolean depth_test) {
    glDepthMask(depth_mask);
    glDepthFunc(GLenum(depth_func));
    if (!depth_test) glDisable(GL_DEPTH_TEST);
  }
};

// What a stencil block changes besides the state every span draw changes.
struct StencilSpanState {
  GLboolean stencil_test = GL_FALSE;
  GLint func = GL_ALWAYS, ref = 0, value_mask = -1, fail = GL_KEEP, depth_fail = GL_KEEP,
        depth_pass = GL_KEEP;

  void save() {
    stencil_test = glIsEnabled(GL_STENCIL_TEST);
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &value_mask);
    glGetIntegerv(GL_STENCIL_FAIL, &fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &depth_fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &depth_pass);
  }
  void set() {
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
  }
  void restore(GLboolean depth_test) {
    glStencilOp(GLenum(fail), GLenum(depth_fail), GLenum(depth_pass));
    glStencilFunc(GLenum(func), ref, GLuint(value_mask));
    if (!stencil_test) glDisable(GL_STENCIL_TEST);
    if (depth_test) glEnable(GL_DEPTH_TEST);
  }
};

// Draws the pending batch, then `count` points made by vertex_at(i) through
// the depth-only program, with colour writes off and points of size 1;
// `kind` saves, sets and puts back what the draw of its kind changes besides
// (inside the colour mask, before the point size), and `draw` issues the
// draws. Everything is put back afterwards. Without room for the vertices
// nothing is changed: the values are simply not written.
template <typename Kind, typename VertexAt, typename Draw>
void draw_span_points(int32_t count, Kind kind, VertexAt vertex_at, Draw draw) {
  flush_batch();
  Renderer& r = *current_renderer;
  if (count <= 0 || r.main_program == 0) return;
  const Gl33EntryPoints& gl = gl33_entry_points;

  const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
  GLboolean color_mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
  kind.save();
  GLfloat point_size = 1.0f;
  glGetFloatv(GL_POINT_SIZE, &point_size);

  std::vector<Vertex> vertices;
  try {
    vertices.reserve(size_t(count));
  } catch (const std::bad_alloc&) {
    return;
  }
  for (int32_t i = 0; i < count; ++i) vertices.push_back(vertex_at(size_t(i)));

  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  kind.set();
  glPointSize(1.0f);
  gl.glUseProgram(r.depth_program);
  upload(vertices);
  draw();

  gl.glUseProgram(r.main_program);
  glPointSize(point_size);
  kind.restore(depth_test);
  glColorMask(color_mask[0], color_mask[1], color_mask[2], color_mask[3]);
}

}  // namespace

void draw_depth_points(int32_t count, const float* points) {
  draw_span_points(
      count, DepthSpanState(),
      [&](size_t i) { return point_vertex(points[3 * i], points[3 * i + 1], points[3 * i + 2]); },
      [&] { glDrawArrays(GL_POINTS, 0, count); });
}

void draw_stencil_points(int32_t count, const float* positions, const int32_t* values) {
  draw_span_points(
      count, StencilSpanState(),
      [&](size_t i) { return point_vertex(positions[2 * i], positions[2 * i + 1], 0.0f); },
      [&] {
        // One draw per run of equal adjacent values, the value as the reference.
        for (int32_t first = 0; first < count;) {
          int32_t end = first + 1;
          while (end < count && values[end] == values[first]) ++end;
          glStencilFunc(GL_ALWAYS, values[first], 0xFFFFFFFFu);
          glDrawArrays(GL_POINTS, first, end - first);
          first = end;
        }
      });
}

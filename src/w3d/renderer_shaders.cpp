/*
 * Holds the GLSL sources of the renderer's two programs and builds programs from source pairs,
 * logging failures through write_log_line. link_program compiles a vertex and a fragment shader
 * with compile_shader, links them, and frees the shader objects once linked. Both functions report
 * GL's info log when the compile or link status is zero. A zero from link_program marks a program
 * that could not be built, and the span drawing skips its work while main_program is zero.
 */
#include "w3d/renderer_shaders.h"

#include <string>
#include <vector>

#include "host/gl33.h"
#include "host/log.h"

// The sources are kept byte for byte: tab indentation, line feeds, and a line
// feed after the last line.

const char* const kMainVertexSource = R"glsl(#version 330 core
layout(location = 0) in vec4 position;
layout(location = 1) in vec4 color;
layout(location = 2) in vec4 texCoord;
uniform mat4 modelView;
out vec4 smoothColor;
flat out vec4 flatColor;
out vec4 coord;
out float fogCoord;
void main() {
	vec4 eye = modelView * position;
	gl_Position = eye; // the projection is the identity
	smoothColor = clamp(color, 0.0, 1.0);
	flatColor = smoothColor;
	coord = texCoord;
	fogCoord = abs(eye.z);
}
)glsl";

// Stages run in a fixed order: texture lookup with clamped coordinates, chroma key, environment
// combine, fog, then alpha test, so the alpha test sees the combined alpha (fog changes only rgb).
// Chroma compares texels rounded to 0..255; mode 1 discards texels outside the bounds, mode 2
// those inside. Linear fog takes fogParams.x and .y as start and end: start 10, end 110 and
// fogCoord 60 give f = 0.5, an even mix with fogColor.
const char* const kMainFragmentSource = R"glsl(#version 330 core
in vec4 smoothColor;
flat in vec4 flatColor;
in vec4 coord;
in float fogCoord;
uniform bool smoothShading;
uniform bool texturing;
uniform sampler2D image;
uniform int envMode;
uniform vec4 envColor;
uniform vec4 clampRange; // s, t low; s, t high
uniform int chromaMode; // 0 off, 1 texels in the bounds pass, 2 they are rejected
uniform vec3 chromaLower;
uniform vec3 chromaUpper;
uniform bool fogging;
uniform int fogMode;
uniform vec3 fogParams;
uniform vec3 fogColor;
uniform bool alphaTesting;
uniform int alphaFunction;
uniform float alphaReference;
layout(location = 0) out vec4 fragColor;
void main() {
	vec4 c = smoothShading ? smoothColor : flatColor;
	if (texturing) {
		vec4 t = texture(image, clamp(coord.xy / coord.w, clampRange.xy, clampRange.zw));
		if (chromaMode != 0) {
			vec3 v = floor(t.rgb * 255.0 + 0.5);
			bool inside = all(greaterThanEqual(v, chromaLower)) && all(lessThanEqual(v, chromaUpper));
			if (inside == (chromaMode == 2)) discard;
		}
		if (envMode == 0) c = t;
		else if (envMode == 1) c *= t;
		else if (envMode == 2) c.rgb = mix(c.rgb, t.rgb, t.a);
		else { c.rgb = mix(c.rgb, envColor.rgb, t.rgb); c.a *= t.a; }
	}
	if (fogging) {
		float f;
		if (fogMode == 0) f = (fogParams.y - fogCoord) / (fogParams.y - fogParams.x);
		else if (fogMode == 1) f = exp(-fogParams.z * fogCoord);
		else { float e = fogParams.z * fogCoord; f = exp(-e * e); }
		c.rgb = mix(fogColor, c.rgb, clamp(f, 0.0, 1.0));
	}
	if (alphaTesting) {
		float a = c.a, r = alphaReference;
		bool pass;
		if (alphaFunction == 0) pass = false;
		else if (alphaFunction == 1) pass = a < r;
		else if (alphaFunction == 2) pass = a == r;
		else if (alphaFunction == 3) pass = a <= r;
		else if (alphaFunction == 4) pass = a > r;
		else if (alphaFunction == 5) pass = a != r;
		else if (alphaFunction == 6) pass = a >= r;
		else pass = true;
		if (!pass) discard;
	}
	fragColor = c;
}
)glsl";

// Places each point at depth 0 through modelView and carries its own z unchanged in a flat
// varying, so the written depth is never transformed by the matrix.
const char* const kDepthVertexSource = R"glsl(#version 330 core
layout(location = 0) in vec4 position;
uniform mat4 modelView;
flat out float depth;
void main() {
	gl_Position = modelView * vec4(position.xy, 0.0, 1.0);
	depth = position.z;
}
)glsl";

// Writes only the depth; with no colour output, the span drawing turns colour writes off around
// its use.
const char* const kDepthFragmentSource = R"glsl(#version 330 core
flat in float depth;
void main() {
	gl_FragDepth = depth;
}
)glsl";

namespace {

// Info logs come back NUL-terminated; a length of 0 or less still gives a
// one-character buffer so the message is at least the prefix.
void log_with_info(const char* prefix, int32_t length,
                   void (*fetch)(uint32_t, int32_t, char*), uint32_t object) {
  std::vector<char> info(size_t(length > 0 ? length : 1), '\0');
  fetch(object, int32_t(info.size()), info.data());
  // Forces a terminator at the end whatever the fetch wrote, so appending info.data() cannot run
  // past the buffer.
  info.back() = '\0';
  std::string message(prefix);
  message += info.data();
  write_log_line(message.c_str());
}

void fetch_shader_log(uint32_t shader, int32_t size, char* buffer) {
  gl33_entry_points.glGetShaderInfoLog(shader, size, nullptr, buffer);
}

void fetch_program_log(uint32_t program, int32_t size, char* buffer) {
  gl33_entry_points.glGetProgramInfoLog(program, size, nullptr, buffer);
}

}  // namespace

uint32_t compile_shader(uint32_t type, const char* source) {
  const Gl33EntryPoints& gl = gl33_entry_points;
  GLuint shader = gl.glCreateShader(type);
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  GLint status = 0;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  // On success the info log is neither read nor logged.
  if (status != 0) return shader;
  GLint length = 0;
  gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  log_with_info("Warning: shader: ", length, fetch_shader_log, shader);
  return shader;
}

uint32_t link_program(const char* vertex_source, const char* fragment_source) {
  const Gl33EntryPoints& gl = gl33_entry_points;
  GLuint vertex = compile_shader(GL_VERTEX_SHADER, vertex_source);
  // Compile results are not checked here; a failed shader surfaces as a failed link.
  GLuint fragment = compile_shader(GL_FRAGMENT_SHADER, fragment_source);
  GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, vertex);
  gl.glAttachShader(program, fragment);
  gl.glLinkProgram(program);
  // GL keeps attached shaders alive until their program goes.
  gl.glDeleteShader(vertex);
  gl.glDeleteShader(fragment);
  GLint status = 0;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != 0) return program;
  GLint length = 0;
  gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  log_with_info("Warning: shader program: ", length, fetch_program_log, program);
  // Deleting the failed program also releases the two shaders already flagged for deletion, so
  // nothing built here stays behind.
  gl.glDeleteProgram(program);
  return 0;
}

// The OpenGL 2.0 to 3.3 entry points that the W3D renderer uses, fetched at
// every core-context creation and shared by all core contexts.
#pragma once
#include "common/gl.h"

struct Gl33EntryPoints {
  PFNGLCREATESHADERPROC glCreateShader;
  PFNGLSHADERSOURCEPROC glShaderSource;
  PFNGLCOMPILESHADERPROC glCompileShader;
  PFNGLGETSHADERIVPROC glGetShaderiv;
  PFNGLGETSHADERINFOLOGPROC glGetShaderInfoLog;
  PFNGLDELETESHADERPROC glDeleteShader;
  PFNGLCREATEPROGRAMPROC glCreateProgram;
  PFNGLATTACHSHADERPROC glAttachShader;
  PFNGLLINKPROGRAMPROC glLinkProgram;
  PFNGLGETPROGRAMIVPROC glGetProgramiv;
  PFNGLGETPROGRAMINFOLOGPROC glGetProgramInfoLog;
  PFNGLUSEPROGRAMPROC glUseProgram;
  PFNGLDELETEPROGRAMPROC glDeleteProgram;
  PFNGLGETUNIFORMLOCATIONPROC glGetUniformLocation;
  PFNGLUNIFORM1IPROC glUniform1i;
  PFNGLUNIFORM1FPROC glUniform1f;
  PFNGLUNIFORM3FPROC glUniform3f;
  PFNGLUNIFORM4FPROC glUniform4f;
  PFNGLUNIFORMMATRIX4FVPROC glUniformMatrix4fv;
  PFNGLGENVERTEXARRAYSPROC glGenVertexArrays;
  PFNGLBINDVERTEXARRAYPROC glBindVertexArray;
  PFNGLDELETEVERTEXARRAYSPROC glDeleteVertexArrays;
  PFNGLGENBUFFERSPROC glGenBuffers;
  PFNGLBINDBUFFERPROC glBindBuffer;
  PFNGLBUFFERDATAPROC glBufferData;
  PFNGLDELETEBUFFERSPROC glDeleteBuffers;
  PFNGLVERTEXATTRIBPOINTERPROC glVertexAttribPointer;
  PFNGLENABLEVERTEXATTRIBARRAYPROC glEnableVertexAttribArray;
  PFNGLGENERATEMIPMAPPROC glGenerateMipmap;
};

extern Gl33EntryPoints gl33_entry_points;

// Fetches all 29 with the new core context current; true only when all were
// found. A set with a gap never replaces the set that other contexts use.
bool load_gl33_entry_points();

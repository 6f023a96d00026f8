// Pass-through opcodes for building test buffers.
#pragma once
#include <cstdint>

// Pass-through opcodes, numbered independently of the library's table.
namespace op {
constexpr uint32_t glAreTexturesResident = 3;
constexpr uint32_t glBegin = 5;
constexpr uint32_t glBindTexture = 6;
constexpr uint32_t glBitmap = 7;
constexpr uint32_t glCallList = 9;
constexpr uint32_t glClear = 11;
constexpr uint32_t glClearColor = 13;
constexpr uint32_t glColor3b = 18;
constexpr uint32_t glColor3d = 20;
constexpr uint32_t glColor3f = 22;
constexpr uint32_t glColor3fv = 23;
constexpr uint32_t glColor3ub = 28;
constexpr uint32_t glColor4f = 38;
constexpr uint32_t glColorMask = 50;
constexpr uint32_t glColorPointer = 52;
constexpr uint32_t glDeleteLists = 59;
constexpr uint32_t glDeleteTextures = 60;
constexpr uint32_t glDisable = 64;
constexpr uint32_t glDisableClientState = 65;
constexpr uint32_t glDrawArrays = 66;
constexpr uint32_t glDrawBuffer = 67;
constexpr uint32_t glEdgeFlag = 70;
constexpr uint32_t glEdgeFlagPointer = 71;
constexpr uint32_t glEnable = 73;
constexpr uint32_t glEnableClientState = 74;
constexpr uint32_t glEnd = 75;
constexpr uint32_t glEndList = 76;
constexpr uint32_t glFeedbackBuffer = 89;
constexpr uint32_t glFinish = 90;
constexpr uint32_t glFlush = 91;
constexpr uint32_t glGenLists = 98;
constexpr uint32_t glGenTextures = 99;
constexpr uint32_t glGetDoublev = 102;
constexpr uint32_t glGetError = 103;
constexpr uint32_t glGetFloatv = 104;
constexpr uint32_t glGetIntegerv = 105;
constexpr uint32_t glGetPointerv = 116;
constexpr uint32_t glGetString = 118;
constexpr uint32_t glGetTexImage = 124;
constexpr uint32_t glIndexPointer = 131;
constexpr uint32_t glInterleavedArrays = 143;
constexpr uint32_t glIsEnabled = 144;
constexpr uint32_t glIsList = 145;
constexpr uint32_t glIsTexture = 146;
constexpr uint32_t glLoadIdentity = 158;
constexpr uint32_t glLoadMatrixf = 160;
constexpr uint32_t glMap2d = 165;
constexpr uint32_t glMatrixMode = 175;
constexpr uint32_t glNewList = 178;
constexpr uint32_t glNormalPointer = 189;
constexpr uint32_t glOrtho = 190;
constexpr uint32_t glPopMatrix = 206;
constexpr uint32_t glPushMatrix = 211;
constexpr uint32_t glRasterPos2f = 215;
constexpr uint32_t glReadBuffer = 237;
constexpr uint32_t glReadPixels = 238;
constexpr uint32_t glRectf = 241;
constexpr uint32_t glRectfv = 242;
constexpr uint32_t glRenderMode = 247;
constexpr uint32_t glScalef = 251;
constexpr uint32_t glSelectBuffer = 253;
constexpr uint32_t glTexCoord2f = 268;
constexpr uint32_t glTexCoord2s = 272;
constexpr uint32_t glTexCoordPointer = 290;
constexpr uint32_t glTexImage2D = 302;
constexpr uint32_t glTexParameteri = 305;
constexpr uint32_t glTranslatef = 310;
constexpr uint32_t glVertex2f = 313;
constexpr uint32_t glVertex3f = 321;
constexpr uint32_t glVertexPointer = 335;
constexpr uint32_t glViewport = 336;
}  // namespace op

// The pass-through opcode table against the published numbering: the full
// list of the 336 OpenGL 1.1 entry points with their opcodes, and the word
// counts that the protocol documents.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include "commands/passthrough.h"

namespace {

// As the protocol documents it, verbatim.
const char* const kNumbering =
    "1 glAccum, 2 glAlphaFunc, 3 glAreTexturesResident, 4 glArrayElement, 5 glBegin, "
    "6 glBindTexture, 7 glBitmap, 8 glBlendFunc, 9 glCallList, 10 glCallLists, 11 glClear, "
    "12 glClearAccum, 13 glClearColor, 14 glClearDepth, 15 glClearIndex, 16 glClearStencil, "
    "17 glClipPlane, 18 glColor3b, 19 glColor3bv, 20 glColor3d, 21 glColor3dv, 22 glColor3f, "
    "23 glColor3fv, 24 glColor3i, 25 glColor3iv, 26 glColor3s, 27 glColor3sv, 28 glColor3ub, "
    "29 glColor3ubv, 30 glColor3ui, 31 glColor3uiv, 32 glColor3us, 33 glColor3usv, 34 glColor4b, "
    "35 glColor4bv, 36 glColor4d, 37 glColor4dv, 38 glColor4f, 39 glColor4fv, 40 glColor4i, "
    "41 glColor4iv, 42 glColor4s, 43 glColor4sv, 44 glColor4ub, 45 glColor4ubv, 46 glColor4ui, "
    "47 glColor4uiv, 48 glColor4us, 49 glColor4usv, 50 glColorMask, 51 glColorMaterial, "
    "52 glColorPointer, 53 glCopyPixels, 54 glCopyTexImage1D, 55 glCopyTexImage2D, "
    "56 glCopyTexSubImage1D, 57 glCopyTexSubImage2D, 58 glCullFace, 59 glDeleteLists, "
    "60 glDeleteTextures, 61 glDepthFunc, 62 glDepthMask, 63 glDepthRange, 64 glDisable, "
    "65 glDisableClientState, 66 glDrawArrays, 67 glDrawBuffer, 68 glDrawElements, "
    "69 glDrawPixels, 70 glEdgeFlag, 71 glEdgeFlagPointer, 72 glEdgeFlagv, 73 glEnable, "
    "74 glEnableClientState, 75 glEnd, 76 glEndList, 77 glEvalCoord1d, 78 glEvalCoord1dv, "
    "79 glEvalCoord1f, 80 glEvalCoord1fv, 81 glEvalCoord2d, 82 glEvalCoord2dv, 83 glEvalCoord2f, "
    "84 glEvalCoord2fv, 85 glEvalMesh1, 86 glEvalMesh2, 87 glEvalPoint1, 88 glEvalPoint2, "
    "89 glFeedbackBuffer, 90 glFinish, 91 glFlush, 92 glFogf, 93 glFogfv, 94 glFogi, 95 glFogiv, "
    "96 glFrontFace, 97 glFrustum, 98 glGenLists, 99 glGenTextures, 100 glGetBooleanv, "
    "101 glGetClipPlane, 102 glGetDoublev, 103 glGetError, 104 glGetFloatv, 105 glGetIntegerv, "
    "106 glGetLightfv, 107 glGetLightiv, 108 glGetMapdv, 109 glGetMapfv, 110 glGetMapiv, "
    "111 glGetMaterialfv, 112 glGetMaterialiv, 113 glGetPixelMapfv, 114 glGetPixelMapuiv, "
    "115 glGetPixelMapusv, 116 glGetPointerv, 117 glGetPolygonStipple, 118 glGetString, "
    "119 glGetTexEnvfv, 120 glGetTexEnviv, 121 glGetTexGendv, 122 glGetTexGenfv, "
    "123 glGetTexGeniv, 124 glGetTexImage, 125 glGetTexLevelParameterfv, "
    "126 glGetTexLevelParameteriv, 127 glGetTexParameterfv, 128 glGetTexParameteriv, 129 glHint, "
    "130 glIndexMask, 131 glIndexPointer, 132 glIndexd, 133 glIndexdv, 134 glIndexf, "
    "135 glIndexfv, 136 glIndexi, 137 glIndexiv, 138 glIndexs, 139 glIndexsv, 140 glIndexub, "
    "141 glIndexubv, 142 glInitNames, 143 glInterleavedArrays, 144 glIsEnabled, 145 glIsList, "
    "146 glIsTexture, 147 glLightModelf, 148 glLightModelfv, 149 glLightModeli, "
    "150 glLightModeliv, 151 glLightf, 152 glLightfv, 153 glLighti, 154 glLightiv, "
    "155 glLineStipple, 156 glLineWidth, 157 glListBase, 158 glLoadIdentity, 159 glLoadMatrixd, "
    "160 glLoadMatrixf, 161 glLoadName, 162 glLogicOp, 163 glMap1d, 164 glMap1f, 165 glMap2d, "
    "166 glMap2f, 167 glMapGrid1d, 168 glMapGrid1f, 169 glMapGrid2d, 170 glMapGrid2f, "
    "171 glMaterialf, 172 glMaterialfv, 173 glMateriali, 174 glMaterialiv, 175 glMatrixMode, "
    "176 glMultMatrixd, 177 glMultMatrixf, 178 glNewList, 179 glNormal3b, 180 glNormal3bv, "
    "181 glNormal3d, 182 glNormal3dv, 183 glNormal3f, 184 glNormal3fv, 185 glNormal3i, "
    "186 glNormal3iv, 187 glNormal3s, 188 glNormal3sv, 189 glNormalPointer, 190 glOrtho, "
    "191 glPassThrough, 192 glPixelMapfv, 193 glPixelMapuiv, 194 glPixelMapusv, "
    "195 glPixelStoref, 196 glPixelStorei, 197 glPixelTransferf, 198 glPixelTransferi, "
    "199 glPixelZoom, 200 glPointSize, 201 glPolygonMode, 202 glPolygonOffset, "
    "203 glPolygonStipple, 204 glPopAttrib, 205 glPopClientAttrib, 206 glPopMatrix, "
    "207 glPopName, 208 glPrioritizeTextures, 209 glPushAttrib, 210 glPushClientAttrib, "
    "211 glPushMatrix, 212 glPushName, 213 glRasterPos2d, 214 glRasterPos2dv, 215 glRasterPos2f, "
    "216 glRasterPos2fv, 217 glRasterPos2i, 218 glRasterPos2iv, 219 glRasterPos2s, "
    "220 glRasterPos2sv, 221 glRasterPos3d, 222 glRasterPos3dv, 223 glRasterPos3f, "
    "224 glRasterPos3fv, 225 glRasterPos3i, 226 glRasterPos3iv, 227 glRasterPos3s, "
    "228 glRasterPos3sv, 229 glRasterPos4d, 230 glRasterPos4dv, 231 glRasterPos4f, "
    "232 glRasterPos4fv, 233 glRasterPos4i, 234 glRasterPos4iv, 235 glRasterPos4s, "
    "236 glRasterPos4sv, 237 glReadBuffer, 238 glReadPixels, 239 glRectd, 240 glRectdv, "
    "241 glRectf, 242 glRectfv, 243 glRecti, 244 glRectiv, 245 glRects, 246 glRectsv, "
    "247 glRenderMode, 248 glRotated, 249 glRotatef, 250 glScaled, 251 glScalef, 252 glScissor, "
    "253 glSelectBuffer, 254 glShadeModel, 255 glStencilFunc, 256 glStencilMask, "
    "257 glStencilOp, 258 glTexCoord1d, 259 glTexCoord1dv, 260 glTexCoord1f, 261 glTexCoord1fv, "
    "262 glTexCoord1i, 263 glTexCoord1iv, 264 glTexCoord1s, 265 glTexCoord1sv, 266 glTexCoord2d, "
    "267 glTexCoord2dv, 268 glTexCoord2f, 269 glTexCoord2fv, 270 glTexCoord2i, "
    "271 glTexCoord2iv, 272 glTexCoord2s, 273 glTexCoord2sv, 274 glTexCoord3d, "
    "275 glTexCoord3dv, 276 glTexCoord3f, 277 glTexCoord3fv, 278 glTexCoord3i, "
    "279 glTexCoord3iv, 280 glTexCoord3s, 281 glTexCoord3sv, 282 glTexCoord4d, "
    "283 glTexCoord4dv, 284 glTexCoord4f, 285 glTexCoord4fv, 286 glTexCoord4i, "
    "287 glTexCoord4iv, 288 glTexCoord4s, 289 glTexCoord4sv, 290 glTexCoordPointer, "
    "291 glTexEnvf, 292 glTexEnvfv, 293 glTexEnvi, 294 glTexEnviv, 295 glTexGend, "
    "296 glTexGendv, 297 glTexGenf, 298 glTexGenfv, 299 glTexGeni, 300 glTexGeniv, "
    "301 glTexImage1D, 302 glTexImage2D, 303 glTexParameterf, 304 glTexParameterfv, "
    "305 glTexParameteri, 306 glTexParameteriv, 307 glTexSubImage1D, 308 glTexSubImage2D, "
    "309 glTranslated, 310 glTranslatef, 311 glVertex2d, 312 glVertex2dv, 313 glVertex2f, "
    "314 glVertex2fv, 315 glVertex2i, 316 glVertex2iv, 317 glVertex2s, 318 glVertex2sv, "
    "319 glVertex3d, 320 glVertex3dv, 321 glVertex3f, 322 glVertex3fv, 323 glVertex3i, "
    "324 glVertex3iv, 325 glVertex3s, 326 glVertex3sv, 327 glVertex4d, 328 glVertex4dv, "
    "329 glVertex4f, 330 glVertex4fv, 331 glVertex4i, 332 glVertex4iv, 333 glVertex4s, "
    "334 glVertex4sv, 335 glVertexPointer, 336 glViewport.";

// One entry of the published list: the opcode from the number token, and the name with its
// trailing comma or period removed.
struct Numbered {
  uint32_t opcode;
  std::string name;
};

// Reads kNumbering as whitespace-separated pairs of tokens, for example "1 glAccum," becomes {1,
// "glAccum"} and the last pair "336 glViewport." becomes {336, "glViewport"}, and keeps them in
// text order.
std::vector<Numbered> parse_numbering() {
  std::vector<Numbered> list;
  // The stream works on its own copy of the text, so the constant is never changed.
  std::istringstream in(kNumbering);
  std::string number, name;
  // The loop ends when a pair can't be read in full, so a number left without a name at the end is
  // dropped and never reaches the list.
  while (in >> number >> name) {
    while (!name.empty() && (name.back() == ',' || name.back() == '.')) name.pop_back();
    // std::stoul throws on a token that doesn't start with a digit, so a malformed list fails the
    // test with an exception rather than giving opcode 0.
    list.push_back({uint32_t(std::stoul(number)), name});
  }
  return list;
}

// Linear scan by exact, case-sensitive name, returning the first matching row or nullptr; cheap
// enough for the handful of lookups the word-count test makes.
const PassThroughEntry* find(const char* name) {
  for (const PassThroughEntry& entry : pass_through_table)
    if (std::strcmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

}  // namespace

// The table is indexed by opcode minus one: opcode 5 (glBegin) must be the name in row 4, and the
// list must cover every row exactly once.
TEST(PassThroughTable, MatchesThePublishedNumbering) {
  std::vector<Numbered> list = parse_numbering();
  // Stops the test at once on a count mismatch, so the loop below never indexes past either the
  // list or the table.
  ASSERT_EQ(list.size(), size_t(kPassThroughOpcodeCount));
  for (size_t i = 0; i < list.size(); ++i) {
    // A gap or repeat in the published numbers would make opcode - 1 point at the wrong row, so
    // this must hold before the name is compared.
    ASSERT_EQ(list[i].opcode, i + 1);
    EXPECT_STREQ(pass_through_table[list[i].opcode - 1].name, list[i].name.c_str()) << "opcode " << list[i].opcode;
  }
}

// Strictly increasing strcmp order also rules out duplicate names, and it is byte order, not
// dictionary order: glIndexMask (130) comes before glIndexPointer (131) and glIndexd (132) because
// 'M' and 'P' sort below 'd'; likewise glEdgeFlag, glEdgeFlagPointer, glEdgeFlagv.
TEST(PassThroughTable, NamesAreInByteOrderAndEveryRowHasAHandler) {
  for (uint32_t i = 0; i < kPassThroughOpcodeCount; ++i) {
    EXPECT_NE(pass_through_table[i].handler, nullptr) << pass_through_table[i].name;
    // The first row has no predecessor to compare against.
    if (i > 0) {
      EXPECT_LT(std::strcmp(pass_through_table[i - 1].name, pass_through_table[i].name), 0)
          << pass_through_table[i - 1].name << " before " << pass_through_table[i].name;
    }
  }
}

// The expected counts work out as one word plus one per 4-byte argument, two per double and one
// per pointer: glColor3d is 1 + 3 × 2 = 7, glColorPointer is 1 + 3 + 1 = 5, and glRectdv, with two
// pointers, is 3.
TEST(PassThroughTable, WordCountsFollowThePrototypes) {
  struct Case {
    const char* name;
    uint32_t words;
  };
  // A further trace: glMapGrid2d takes an int, two doubles, an int and two doubles, so 1 + 1 + 2 +
  // 2 + 1 + 2 + 2 = 11; glMap2d adds a pointer and two more ints to a similar list and reaches 15.
  const Case cases[] = {
      {"glEnd", 1},          {"glBegin", 2},           {"glColor3f", 4},         {"glColor3d", 7},
      {"glViewport", 5},     {"glTexImage2D", 10},     {"glFrustum", 13},        {"glOrtho", 13},
      {"glMap2d", 15},       {"glMap1d", 9},           {"glClearDepth", 3},      {"glDepthRange", 5},
      {"glGetPointerv", 3},  {"glGetString", 2},       {"glDrawBuffer", 2},      {"glReadBuffer", 2},
      {"glColorPointer", 5}, {"glEdgeFlagPointer", 3}, {"glFeedbackBuffer", 4},  {"glIndexPointer", 4},
      {"glInterleavedArrays", 4}, {"glNormalPointer", 4}, {"glSelectBuffer", 3}, {"glTexCoordPointer", 5},
      {"glVertexPointer", 5}, {"glRectdv", 3},         {"glRectd", 9},           {"glReadPixels", 8},
      {"glMapGrid2d", 11},    {"glTexGend", 5},         {"glLoadMatrixd", 2},     {"glGenLists", 2},
  };
  for (const Case& c : cases) {
    const PassThroughEntry* entry = find(c.name);
    // Stops the test if a name is missing, so entry is never dereferenced as null on the next
    // line.
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->word_count, c.words) << c.name;
  }
  // Over every row, not just the sampled ones: no entry may need more than 15 words, and since
  // glMap2d above has exactly 15 the maximum must be exactly that.
  uint32_t longest = 0;
  for (const PassThroughEntry& entry : pass_through_table) longest = std::max(longest, entry.word_count);
  EXPECT_EQ(longest, 15u);
}

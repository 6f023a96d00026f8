// The wire format that the emulated machine writes: create flags, the
// command header, command opcodes, the flags carried in W3D commands and the
// word offsets of every W3D command's operands. The offsets count from the
// header, word 0.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------
// Word 0 of a command: the opcode in the upper 16 bits, the word count
// including the header in the lower 16.
constexpr uint32_t command_header(uint16_t opcode, uint16_t word_count) {
  return uint32_t(opcode) << 16 | word_count;
}
constexpr uint16_t header_opcode(uint32_t header) { return uint16_t(header >> 16); }
constexpr uint16_t header_word_count(uint32_t header) { return uint16_t(header & 0xFFFF); }

// How the decoder routes an opcode. Everything outside these blocks is a
// bad command. The W3D and extension blocks are wider than the commands
// their processors define (kW3dFirstOpcode..kW3dLastOpcode, and
// kClientArrayDrawOpcode..kLastExtensionOpcode); the processors refuse the
// rest of their block.
constexpr uint16_t kFirstPassThroughOpcode = 1;
constexpr uint16_t kPassThroughOpcodeCount = 336;
constexpr uint16_t kW3dBlockStart = 0x8000;
constexpr uint16_t kW3dBlockEnd = 0x8FFF;
constexpr uint16_t kExtensionBlockStart = 0x9000;  // up to 0xFFFF

// ---------------------------------------------------------------------------
// Word 4 of vl_create_context's arguments; every other bit is ignored.
enum : uint32_t {
  kCreateCore = 0x1,       // 3.3 core context with a W3D renderer
  kCreateDepth24 = 0x2,    // 24-bit depth; a legacy context keeps GL's matrices
  kCreateOffscreen = 0x4,  // hidden window, framebuffer object, read-back
};

// ---------------------------------------------------------------------------
// GL 1.1 pass-through commands: one per entry point, numbered from 1 in the
// byte order of the names. A command carries one word per argument, two for
// a double (high word first); a pointer is an emulated address.
namespace pass_through_op {
enum PassThroughOpcode : uint16_t {
  glAccum = 1, glAlphaFunc, glAreTexturesResident, glArrayElement, glBegin, glBindTexture, glBitmap,
  glBlendFunc, glCallList, glCallLists, glClear, glClearAccum, glClearColor, glClearDepth,
  glClearIndex, glClearStencil, glClipPlane, glColor3b, glColor3bv, glColor3d, glColor3dv,
  glColor3f, glColor3fv, glColor3i, glColor3iv, glColor3s, glColor3sv, glColor3ub, glColor3ubv,
  glColor3ui, glColor3uiv, glColor3us, glColor3usv, glColor4b, glColor4bv, glColor4d, glColor4dv,
  glColor4f, glColor4fv, glColor4i, glColor4iv, glColor4s, glColor4sv, glColor4ub, glColor4ubv,
  glColor4ui, glColor4uiv, glColor4us, glColor4usv, glColorMask, glColorMaterial, glColorPointer,
  glCopyPixels, glCopyTexImage1D, glCopyTexImage2D, glCopyTexSubImage1D, glCopyTexSubImage2D,
  glCullFace, glDeleteLists, glDeleteTextures, glDepthFunc, glDepthMask, glDepthRange, glDisable,
  glDisableClientState, glDrawArrays, glDrawBuffer, glDrawElements, glDrawPixels, glEdgeFlag,
  glEdgeFlagPointer, glEdgeFlagv, glEnable, glEnableClientState, glEnd, glEndList, glEvalCoord1d,
  glEvalCoord1dv, glEvalCoord1f, glEvalCoord1fv, glEvalCoord2d, glEvalCoord2dv, glEvalCoord2f,
  glEvalCoord2fv, glEvalMesh1, glEvalMesh2, glEvalPoint1, glEvalPoint2, glFeedbackBuffer, glFinish,
  glFlush, glFogf, glFogfv, glFogi, glFogiv, glFrontFace, glFrustum, glGenLists, glGenTextures,
  glGetBooleanv, glGetClipPlane, glGetDoublev, glGetError, glGetFloatv, glGetIntegerv, glGetLightfv,
  glGetLightiv, glGetMapdv, glGetMapfv, glGetMapiv, glGetMaterialfv, glGetMaterialiv,
  glGetPixelMapfv, glGetPixelMapuiv, glGetPixelMapusv, glGetPointerv, glGetPolygonStipple,
  glGetString, glGetTexEnvfv, glGetTexEnviv, glGetTexGendv, glGetTexGenfv, glGetTexGeniv,
  glGetTexImage, glGetTexLevelParameterfv, glGetTexLevelParameteriv, glGetTexParameterfv,
  glGetTexParameteriv, glHint, glIndexMask, glIndexPointer, glIndexd, glIndexdv, glIndexf,
  glIndexfv, glIndexi, glIndexiv, glIndexs, glIndexsv, glIndexub, glIndexubv, glInitNames,
  glInterleavedArrays, glIsEnabled, glIsList, glIsTexture, glLightModelf, glLightModelfv,
  glLightModeli, glLightModeliv, glLightf, glLightfv, glLighti, glLightiv, glLineStipple,
  glLineWidth, glListBase, glLoadIdentity, glLoadMatrixd, glLoadMatrixf, glLoadName, glLogicOp,
  glMap1d, glMap1f, glMap2d, glMap2f, glMapGrid1d, glMapGrid1f, glMapGrid2d, glMapGrid2f,
  glMaterialf, glMaterialfv, glMateriali, glMaterialiv, glMatrixMode, glMultMatrixd, glMultMatrixf,
  glNewList, glNormal3b, glNormal3bv, glNormal3d, glNormal3dv, glNormal3f, glNormal3fv, glNormal3i,
  glNormal3iv, glNormal3s, glNormal3sv, glNormalPointer, glOrtho, glPassThrough, glPixelMapfv,
  glPixelMapuiv, glPixelMapusv, glPixelStoref, glPixelStorei, glPixelTransferf, glPixelTransferi,
  glPixelZoom, glPointSize, glPolygonMode, glPolygonOffset, glPolygonStipple, glPopAttrib,
  glPopClientAttrib, glPopMatrix, glPopName, glPrioritizeTextures, glPushAttrib, glPushClientAttrib,
  glPushMatrix, glPushName, glRasterPos2d, glRasterPos2dv, glRasterPos2f, glRasterPos2fv,
  glRasterPos2i, glRasterPos2iv, glRasterPos2s, glRasterPos2sv, glRasterPos3d, glRasterPos3dv,
  glRasterPos3f, glRasterPos3fv, glRasterPos3i, glRasterPos3iv, glRasterPos3s, glRasterPos3sv,
  glRasterPos4d, glRasterPos4dv, glRasterPos4f, glRasterPos4fv, glRasterPos4i, glRasterPos4iv,
  glRasterPos4s, glRasterPos4sv, glReadBuffer, glReadPixels, glRectd, glRectdv, glRectf, glRectfv,
  glRecti, glRectiv, glRects, glRectsv, glRenderMode, glRotated, glRotatef, glScaled, glScalef,
  glScissor, glSelectBuffer, glShadeModel, glStencilFunc, glStencilMask, glStencilOp, glTexCoord1d,
  glTexCoord1dv, glTexCoord1f, glTexCoord1fv, glTexCoord1i, glTexCoord1iv, glTexCoord1s,
  glTexCoord1sv, glTexCoord2d, glTexCoord2dv, glTexCoord2f, glTexCoord2fv, glTexCoord2i,
  glTexCoord2iv, glTexCoord2s, glTexCoord2sv, glTexCoord3d, glTexCoord3dv, glTexCoord3f,
  glTexCoord3fv, glTexCoord3i, glTexCoord3iv, glTexCoord3s, glTexCoord3sv, glTexCoord4d,
  glTexCoord4dv, glTexCoord4f, glTexCoord4fv, glTexCoord4i, glTexCoord4iv, glTexCoord4s,
  glTexCoord4sv, glTexCoordPointer, glTexEnvf, glTexEnvfv, glTexEnvi, glTexEnviv, glTexGend,
  glTexGendv, glTexGenf, glTexGenfv, glTexGeni, glTexGeniv, glTexImage1D, glTexImage2D,
  glTexParameterf, glTexParameterfv, glTexParameteri, glTexParameteriv, glTexSubImage1D,
  glTexSubImage2D, glTranslated, glTranslatef, glVertex2d, glVertex2dv, glVertex2f, glVertex2fv,
  glVertex2i, glVertex2iv, glVertex2s, glVertex2sv, glVertex3d, glVertex3dv, glVertex3f,
  glVertex3fv, glVertex3i, glVertex3iv, glVertex3s, glVertex3sv, glVertex4d, glVertex4dv,
  glVertex4f, glVertex4fv, glVertex4i, glVertex4iv, glVertex4s, glVertex4sv, glVertexPointer,
  glViewport,
};
}  // namespace pass_through_op
static_assert(pass_through_op::glViewport == kFirstPassThroughOpcode + kPassThroughOpcodeCount - 1,
              "one pass-through opcode per GL 1.1 entry point");

// ---------------------------------------------------------------------------
// Extension commands of legacy contexts.
enum : uint16_t {
  kClientArrayDrawOpcode = 0x9000,
  kActiveTextureOpcode = 0x9001,
  kMultiTexCoordOpcode = 0x9002,
  kBlendEquationOpcode = 0x9003,
  kBlendFuncSeparateOpcode = 0x9004,
};
constexpr uint16_t kLastExtensionOpcode = kBlendFuncSeparateOpcode;

// Operand words of each extension command and its exact word count, kWords.
// 0x9000 carries the draw, then one descriptor of kArrayWords words per array
// (vertex, colour, texture units 0 and 1) from kFirstArray on.
struct ClientArrayDrawWords {
  enum : uint32_t { kMode = 1, kFirst, kCount, kIndexType, kIndices, kFirstArray };
  enum : uint32_t { kArrays = 4, kArrayWords = 5, kWords = kFirstArray + kArrays * kArrayWords };
};
// Words of one descriptor, counted from its first.
struct ClientArrayDescriptorWords {
  enum : uint32_t { kEnabled = 0, kSize, kType, kStride, kAddress };
};
struct ActiveTextureWords { enum : uint32_t { kUnit = 1, kWords }; };
struct MultiTexCoordWords { enum : uint32_t { kUnit = 1, kS, kT, kWords }; };
struct BlendEquationWords { enum : uint32_t { kMode = 1, kWords }; };
struct BlendFuncSeparateWords {
  enum : uint32_t { kSourceRgb = 1, kDestinationRgb, kSourceAlpha, kDestinationAlpha, kWords };
};

// ---------------------------------------------------------------------------
// W3D commands.
enum : uint16_t {
  kW3dInitShading = 0x8000,
  kW3dBegin = 0x8001,
  kW3dVertices = 0x8002,
  kW3dEnd = 0x8003,
  kW3dSetState = 0x8004,
  kW3dBlendFunc = 0x8005,
  kW3dAlphaFunc = 0x8006,
  kW3dFog = 0x8007,
  kW3dDepthFunc = 0x8008,
  kW3dLogicOp = 0x8009,
  kW3dColorMask = 0x800A,
  kW3dCurrentColor = 0x800B,
  kW3dScissor = 0x800C,
  kW3dClearColor = 0x800D,
  kW3dClearDepth = 0x800E,
  kW3dPrimitive = 0x800F,
  kW3dCreateTexture = 0x8010,
  kW3dDeleteTexture = 0x8011,
  kW3dTextureFilter = 0x8012,
  kW3dTextureEnv = 0x8013,
  kW3dTextureWrap = 0x8014,
  kW3dUpdateTexture = 0x8015,
  kW3dDrawArrays = 0x8016,
  kW3dPointSize = 0x8017,
  kW3dLineWidth = 0x8018,
  kW3dReadDepthSpan = 0x8019,
  kW3dWriteDepthSpan = 0x801A,
  kW3dStencilFunc = 0x801B,
  kW3dStencilOp = 0x801C,
  kW3dStencilMask = 0x801D,
  kW3dClearStencil = 0x801E,
  kW3dReadStencilSpan = 0x801F,
  kW3dWriteStencilBlock = 0x8020,
  kW3dChromaKey = 0x8021,
};
constexpr uint16_t kW3dFirstOpcode = kW3dInitShading;
constexpr uint16_t kW3dLastOpcode = kW3dChromaKey;
constexpr uint32_t kW3dOpcodeCount = kW3dLastOpcode - kW3dFirstOpcode + 1;

// Vertex flags of a begin header (W3dBegin::kVertexFlags).
enum : uint32_t {
  kW3dVertexTexture = 0x100,
  kW3dVertexPerspective = 0x200,
  kW3dVertexColor = 0x400,
  kW3dVertexDepth = 0x800,
  kW3dVertexFog = 0x4000,
};

// State bits of 0x8004 (W3dSetState::kState): one of these, never a combination.
enum : uint32_t {
  kW3dStateTexture = 0x100,
  kW3dStateSmoothShading = 0x400,
  kW3dStateDepthTest = 0x800,
  kW3dStateDepthWrites = 0x1000,
  kW3dStateBlending = 0x2000,
  kW3dStateFog = 0x4000,
  kW3dStateLogicOp = 0x100000,
  kW3dStateStencilTest = 0x200000,
  kW3dStateAlphaTest = 0x400000,
  kW3dStateScissorTest = 0x2000000,
  kW3dStateChromaTest = 0x4000000,
};

// 0x8016: colour formats (W3dDrawArrays::kColorFormat; the low byte gives
// the component order), the index type without an index array, and the
// bit of the texture-coordinate flags for coordinates already normalised.
enum : uint32_t {
  kW3dColorFloats = 0x40000000,
  kW3dColorBytes = 0x80000000,
  kW3dNoIndexArray = 0xFFFFFFFF,
  kW3dTexcoordsNormalised = 0x1,
};

// A vertex record of 0x8002 and 0x800F: 16 words, at most 256 a command.
struct W3dRecord {
  enum : uint32_t { kX = 0, kY = 1, kZ = 2 /* f64, two words */, kW = 4, kU = 5, kV = 6,
                    kRed = 8, kGreen = 9, kBlue = 10, kAlpha = 11, kWords = 16 };
};
constexpr uint32_t kW3dMaxRecords = 256;

// Operand words of each W3D command and its word count, kWords. The
// record-carrying commands have kRecordCount (n) and kFirstRecord, and
// kFirstRecord + 16n words.
struct W3dInitShading { enum : uint32_t { kWords = 1 }; };
// Also words 1 to 6 of 0x800F.
struct W3dBegin {
  enum : uint32_t { kMode = 1, kVertexFlags, kTextureEnabled, kTextureName, kTextureWidth, kTextureHeight, kWords };
};
struct W3dVertices { enum : uint32_t { kRecordCount = 1, kFirstRecord = 2 }; };
struct W3dEnd { enum : uint32_t { kWords = 1 }; };
struct W3dSetState { enum : uint32_t { kState = 1, kOn, kWords }; };
struct W3dBlendFunc { enum : uint32_t { kSource = 1, kDestination, kWords }; };
struct W3dAlphaFunc { enum : uint32_t { kFunction = 1, kReference, kWords }; };
struct W3dFog { enum : uint32_t { kMode = 1, kStart, kEnd, kDensity, kRed, kGreen, kBlue, kWords }; };
struct W3dDepthFunc { enum : uint32_t { kFunction = 1, kWords }; };
struct W3dLogicOp { enum : uint32_t { kOperation = 1, kWords }; };
struct W3dColorMask { enum : uint32_t { kRed = 1, kGreen, kBlue, kAlpha, kWords }; };
struct W3dCurrentColor { enum : uint32_t { kRed = 1, kGreen, kBlue, kAlpha, kWords }; };
struct W3dScissor { enum : uint32_t { kX = 1, kY, kWidth, kHeight, kWords }; };
// Words 2 to 4 are not read.
struct W3dClearColor { enum : uint32_t { kColor = 1, kWords = 5 }; };
struct W3dClearDepth { enum : uint32_t { kWords = 1 }; };
// A begin header (words 1 to 6 as W3dBegin) and its records in one command.
struct W3dPrimitive { enum : uint32_t { kRecordCount = W3dBegin::kWords, kFirstRecord }; };
struct W3dCreateTexture { enum : uint32_t { kFormat = 1, kWidth, kHeight, kTexels, kPalette, kWords }; };
struct W3dDeleteTexture { enum : uint32_t { kTexture = 1, kWords }; };
struct W3dTextureFilter { enum : uint32_t { kTexture = 1, kMinFilter, kMagFilter, kWords }; };
struct W3dTextureEnv { enum : uint32_t { kTexture = 1, kMode, kRed, kGreen, kBlue, kAlpha, kWords }; };
struct W3dTextureWrap {
  enum : uint32_t { kTexture = 1, kWrapS, kWrapT, kBorderRed, kBorderGreen, kBorderBlue, kBorderAlpha, kWords };
};
struct W3dUpdateTexture {
  enum : uint32_t { kTexture = 1, kFormat, kX, kY, kWidth, kHeight, kTexels, kRowBytes, kPalette, kWords };
};
// Words 2 to 6 are a begin header's (W3dBegin), word 1 a W3D primitive number.
struct W3dDrawArrays {
  enum : uint32_t {
    kPrimitive = 1,
    kVertices = 7, kVertexStride, kVertexFormat,
    kColors, kColorStride, kColorFormat,
    kTexcoords, kTexcoordStride, kVOffset, kWOffset, kTexcoordFlags,
    kIndexType, kIndices, kFirst, kCount,
    kWords
  };
};
struct W3dPointSize { enum : uint32_t { kSize = 1, kWords }; };
struct W3dLineWidth { enum : uint32_t { kWidth = 1, kWords }; };
struct W3dReadDepthSpan { enum : uint32_t { kX = 1, kY, kCount, kResults, kWords }; };
struct W3dWriteDepthSpan { enum : uint32_t { kX = 1, kY, kCount, kDepths, kMask, kWords }; };
struct W3dStencilFunc { enum : uint32_t { kFunction = 1, kReference, kMask, kWords }; };
struct W3dStencilOp { enum : uint32_t { kStencilFail = 1, kDepthFail, kPass, kWords }; };
struct W3dStencilMask { enum : uint32_t { kMask = 1, kWords }; };
struct W3dClearStencil { enum : uint32_t { kValue = 1, kWords }; };
struct W3dReadStencilSpan { enum : uint32_t { kX = 1, kY, kCount, kResults, kWords }; };
struct W3dWriteStencilBlock { enum : uint32_t { kX = 1, kY, kWidth, kHeight, kValueSize, kValues, kMask, kWords }; };
struct W3dChromaKey { enum : uint32_t { kTexture = 1, kLow, kHigh, kMode, kWords }; };

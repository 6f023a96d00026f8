// The wire format that the emulated machine writes: create flags, command
// opcodes, the flags carried in W3D commands and the word offsets of every
// W3D command's operands. Word 0 of a command is its header (opcode in the
// upper 16 bits, word count including the header in the lower 16); the
// offsets below count from it.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------
// Word 4 of vl_create_context's arguments; every other bit is ignored.
enum : uint32_t {
  kCreateCore = 0x1,       // 3.3 core context with a W3D renderer
  kCreateDepth24 = 0x2,    // 24-bit depth; a legacy context keeps GL's matrices
  kCreateOffscreen = 0x4,  // hidden window, framebuffer object, read-back
};

// ---------------------------------------------------------------------------
// Extension commands of legacy contexts.
enum : uint16_t {
  kClientArrayDrawOpcode = 0x9000,
  kActiveTextureOpcode = 0x9001,
  kMultiTexCoordOpcode = 0x9002,
  kBlendEquationOpcode = 0x9003,
  kBlendFuncSeparateOpcode = 0x9004,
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

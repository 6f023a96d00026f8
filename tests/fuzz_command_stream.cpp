#include "fuzz_command_stream.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include "commands/passthrough.h"
#include "commands/passthrough_state_values.h"
#include "common/gl.h"
#include "common/protocol.h"
#include "test_host.h"

namespace fuzz {

uint32_t create_flags(ContextKind kind) {
  static constexpr uint32_t kFlags[kContextKinds] = {0, kCreateCore, kCreateOffscreen,
                                                     kCreateOffscreen | kCreateCore};
  return kFlags[kind];
}

const char* kind_name(ContextKind kind) {
  static constexpr const char* kNames[kContextKinds] = {"legacy", "core", "offscreen legacy", "offscreen core"};
  return kNames[kind];
}

bool is_core(ContextKind kind) { return kind == kCore || kind == kOffscreenCore; }
bool is_offscreen(ContextKind kind) { return kind == kOffscreenLegacy || kind == kOffscreenCore; }

namespace {

// Where things lie in guest memory.
constexpr uint32_t kPixels = th::kMainBase + 0x10000;
constexpr uint32_t kReadBackTarget = th::kMainBase + 0x20000;
constexpr uint32_t kBuffer = th::kMainBase + 0x100000;
constexpr uint32_t kMiddleBlock = th::kMainBase + 0x200000;
constexpr uint32_t kMiddleBlockSize = 0x4000;
constexpr uint32_t kWatched = th::kMainBase + 0x30000;
// The ends of backed memory that the rows below place blocks against: a
// tripwire page follows each.
constexpr uint32_t kMainEnd = th::kMainBase + th::kMainSize;
constexpr uint32_t kBackedEnds[] = {kMainEnd, th::kHoleBase};

// The data blocks a case fills: the last bytes of the main region (a guard
// page follows), of the address space, across the seam of the split region,
// a block in the middle of the main region, and the bytes on either side of
// the hole in the linear region.
struct BlockPlace {
  uint32_t address;
  uint32_t size;
};
BlockPlace block_places[] = {
    {th::kMainBase + th::kMainSize - 512, 512},
    {0xFFFFFE00u, 512},
    {th::kSplitBase + th::kSplitSize - 256, 512},
    {kMiddleBlock, kMiddleBlockSize},
    {th::kHoleBase - 512, 512},
    {th::kHoleBase + th::kHoleSize, 512},
};

namespace op = pass_through_op;

uint32_t fbits(float f) { return th::fbits(f); }

// GL enumerations the pass-through commands take, so that random commands
// often get past GL's own checks.
constexpr uint32_t kEnums[] = {
    GL_POINTS, GL_LINES, GL_TRIANGLES, GL_QUADS, GL_POLYGON, GL_TRIANGLE_FAN,
    GL_BLEND, GL_DEPTH_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_LIGHTING, GL_LIGHT0, GL_FOG, GL_CULL_FACE,
    GL_ALPHA_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_CLIP_PLANE0, GL_POLYGON_STIPPLE,
    GL_LINE_STIPPLE, GL_COLOR_MATERIAL, GL_TEXTURE_GEN_S, GL_NORMALIZE, GL_MAP1_VERTEX_3, GL_MAP2_VERTEX_3,
    GL_MAP1_COLOR_4, GL_MAP2_TEXTURE_COORD_2, GL_POLYGON_OFFSET_FILL, GL_AUTO_NORMAL,
    GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT, GL_DOUBLE,
    GL_2_BYTES, GL_3_BYTES, GL_4_BYTES, GL_BITMAP, GL_UNSIGNED_SHORT_5_6_5, GL_UNSIGNED_INT_8_8_8_8_REV,
    GL_RGB, GL_RGBA, GL_BGRA, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_ALPHA, GL_COLOR_INDEX, GL_DEPTH_COMPONENT,
    GL_STENCIL_INDEX, GL_RED,
    GL_PROXY_TEXTURE_2D, GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_TEXTURE_ENV_COLOR, GL_TEXTURE_MIN_FILTER,
    GL_TEXTURE_BORDER_COLOR, GL_TEXTURE_WIDTH, GL_S, GL_OBJECT_PLANE, GL_EYE_PLANE,
    GL_VIEWPORT, GL_MODELVIEW_MATRIX, GL_CURRENT_COLOR, GL_COLOR_WRITEMASK, GL_DEPTH_RANGE,
    GL_COMPRESSED_TEXTURE_FORMATS,
    GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_INDEX_ARRAY, GL_TEXTURE_COORD_ARRAY,
    GL_EDGE_FLAG_ARRAY, GL_SECONDARY_COLOR_ARRAY, GL_FOG_COORD_ARRAY, GL_CLIENT_VERTEX_ARRAY_BIT,
    GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ALIGNMENT, GL_PACK_ROW_LENGTH,
    GL_PACK_SKIP_ROWS, GL_PACK_ALIGNMENT, GL_UNPACK_LSB_FIRST,
    GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE, GL_RENDER, GL_FEEDBACK, GL_SELECT, GL_COMPILE,
    GL_COMPILE_AND_EXECUTE, GL_2D, GL_3D_COLOR_TEXTURE, GL_4D_COLOR_TEXTURE,
    GL_COEFF, GL_ORDER, GL_DOMAIN, GL_PIXEL_MAP_I_TO_R, GL_PIXEL_MAP_R_TO_R, GL_PIXEL_MAP_I_TO_I,
    GL_FRONT, GL_BACK, GL_FRONT_AND_BACK, GL_NONE, GL_AUX0, GL_POSITION, GL_SPOT_DIRECTION, GL_AMBIENT,
    GL_SHININESS, GL_FOG_COLOR, GL_FOG_MODE, GL_LIGHT_MODEL_AMBIENT, GL_FILL, GL_LINE, GL_POINT,
    GL_V2F, GL_C4UB_V2F, GL_T2F_C4F_N3F_V3F, GL_T4F_C4F_N3F_V4F, GL_N3F_V3F,
    GL_TEXTURE0, GL_TEXTURE1, GL_FUNC_ADD, GL_ONE, GL_SRC_ALPHA, GL_ZERO,
};

// Pass-through commands that pointers, sizes and GL's kept state meet in.
constexpr uint16_t kDeepCommands[] = {
    op::glVertexPointer, op::glColorPointer, op::glNormalPointer, op::glTexCoordPointer, op::glIndexPointer,
    op::glEdgeFlagPointer, op::glInterleavedArrays, op::glEnableClientState, op::glDisableClientState,
    op::glDrawArrays, op::glDrawElements, op::glArrayElement, op::glBegin, op::glEnd, op::glPushClientAttrib,
    op::glPopClientAttrib, op::glFeedbackBuffer, op::glSelectBuffer, op::glRenderMode, op::glPixelStorei,
    op::glReadPixels, op::glDrawPixels, op::glTexImage2D, op::glTexImage1D, op::glTexSubImage2D,
    op::glGetTexImage, op::glBitmap, op::glCallLists, op::glNewList, op::glEndList, op::glCallList,
    op::glGenTextures, op::glDeleteTextures, op::glGetFloatv, op::glGetIntegerv, op::glGetDoublev, op::glMap1f,
    op::glMap2f, op::glGetMapfv, op::glPixelMapfv, op::glGetPixelMapfv, op::glPolygonStipple,
    op::glGetPolygonStipple, op::glBindTexture, op::glVertex3fv, op::glLoadMatrixf, op::glAreTexturesResident,
    op::glPrioritizeTextures, op::glGetTexLevelParameteriv, op::glEnable, op::glRectfv,
};

// Arguments by which GL itself sizes the work of a command, not the memory
// it touches: a list range of a billion names, an evaluator mesh of 2^62
// points or, on a core context (no client arrays to bound it), a draw of two
// billion vertices would keep GL busy for minutes. They get no argument
// larger than `largest`; everything else about them is fuzzed.
struct WorkArgument {
  uint16_t opcode;
  uint32_t word;
  uint32_t largest;
  bool core_only;
};
constexpr WorkArgument kWorkArguments[] = {
    {op::glGenLists, 1, 1u << 16, false},   {op::glDeleteLists, 2, 1u << 16, false},
    {op::glEvalMesh1, 2, 1u << 12, false},  {op::glEvalMesh1, 3, 1u << 12, false},
    {op::glEvalMesh2, 2, 1u << 10, false},  {op::glEvalMesh2, 3, 1u << 10, false},
    {op::glEvalMesh2, 4, 1u << 10, false},  {op::glEvalMesh2, 5, 1u << 10, false},
    {op::glDrawArrays, 3, 1u << 20, true},  {op::glDrawElements, 2, 1u << 20, true},
};

struct W3dCount {
  uint16_t opcode;
  uint16_t words;  // 0: records follow, 16n + 2 (kW3dVertices) or 16n + 8 (kW3dPrimitive)
};
constexpr W3dCount kW3dCounts[] = {
    {kW3dInitShading, W3dInitShading::kWords}, {kW3dBegin, W3dBegin::kWords}, {kW3dVertices, 0},
    {kW3dEnd, W3dEnd::kWords}, {kW3dSetState, W3dSetState::kWords}, {kW3dBlendFunc, W3dBlendFunc::kWords},
    {kW3dAlphaFunc, W3dAlphaFunc::kWords}, {kW3dFog, W3dFog::kWords}, {kW3dDepthFunc, W3dDepthFunc::kWords},
    {kW3dLogicOp, W3dLogicOp::kWords}, {kW3dColorMask, W3dColorMask::kWords},
    {kW3dCurrentColor, W3dCurrentColor::kWords}, {kW3dScissor, W3dScissor::kWords},
    {kW3dClearColor, W3dClearColor::kWords}, {kW3dClearDepth, W3dClearDepth::kWords}, {kW3dPrimitive, 0},
    {kW3dCreateTexture, W3dCreateTexture::kWords}, {kW3dDeleteTexture, W3dDeleteTexture::kWords},
    {kW3dTextureFilter, W3dTextureFilter::kWords}, {kW3dTextureEnv, W3dTextureEnv::kWords},
    {kW3dTextureWrap, W3dTextureWrap::kWords}, {kW3dUpdateTexture, W3dUpdateTexture::kWords},
    {kW3dDrawArrays, W3dDrawArrays::kWords}, {kW3dPointSize, W3dPointSize::kWords},
    {kW3dLineWidth, W3dLineWidth::kWords}, {kW3dReadDepthSpan, W3dReadDepthSpan::kWords},
    {kW3dWriteDepthSpan, W3dWriteDepthSpan::kWords}, {kW3dStencilFunc, W3dStencilFunc::kWords},
    {kW3dStencilOp, W3dStencilOp::kWords}, {kW3dStencilMask, W3dStencilMask::kWords},
    {kW3dClearStencil, W3dClearStencil::kWords}, {kW3dReadStencilSpan, W3dReadStencilSpan::kWords},
    {kW3dWriteStencilBlock, W3dWriteStencilBlock::kWords}, {kW3dChromaKey, W3dChromaKey::kWords},
};
static_assert(std::size(kW3dCounts) == kW3dOpcodeCount, "every W3D command");
constexpr uint32_t kW3dStateBits[] = {kW3dStateTexture, kW3dStateSmoothShading, kW3dStateDepthTest,
                                      kW3dStateDepthWrites, kW3dStateBlending, kW3dStateFog,
                                      kW3dStateLogicOp, kW3dStateStencilTest, kW3dStateAlphaTest,
                                      kW3dStateScissorTest, kW3dStateChromaTest};
// Word counts of the extension commands, from kClientArrayDrawOpcode on.
constexpr uint16_t kExtensionCounts[] = {26, 2, 4, 2, 5};
static_assert(std::size(kExtensionCounts) == kLastExtensionOpcode - kClientArrayDrawOpcode + 1,
              "every extension command");

// Edge rows: commands built around one known hazard each, drawn now and
// then among the random commands. An argument is a fixed word or one that
// the generator picks of a kind; a row may hold several commands (a state
// set up, then the command that meets it). A new hazard is a new row.
// A row's arguments may also depend on each other (a size and the address
// that leaves exactly that much room): its shape picks them together, and
// an argument takes one of them by number (shaped).
enum class Pick : uint8_t { kFixed, kBelow, kAddress, kNearHole, kCoordinate, kWord, kShaped };
struct EdgeArg {
  Pick pick;
  uint32_t value;
};
EdgeArg fixed(uint32_t v) { return {Pick::kFixed, v}; }
EdgeArg below_of(uint32_t n) { return {Pick::kBelow, n}; }
const EdgeArg kAnyAddress = {Pick::kAddress, 0};
const EdgeArg kNearHole = {Pick::kNearHole, 0};
const EdgeArg kCoordinate = {Pick::kCoordinate, 0};
const EdgeArg kAnyWord = {Pick::kWord, 0};
EdgeArg shaped(uint32_t n) { return {Pick::kShaped, n}; }

using Below = std::function<uint32_t(uint32_t)>;
using Shaped = std::array<uint32_t, 8>;
using Shape = void (*)(const Below& below, Shaped& values);

enum class Where : uint8_t { kAny, kLegacy, kCore };
struct EdgeCommand {
  uint16_t opcode;
  std::vector<EdgeArg> args;
};
struct EdgeRow {
  const char* hazard;
  Where where;
  std::vector<EdgeCommand> commands;
  Shape shape = nullptr;
};

// The words of a client-array draw: mode, first, count, index type and
// address, then the vertex array's descriptor; the other arrays disabled.
std::vector<EdgeArg> client_array_draw(std::vector<EdgeArg> draw, const std::vector<EdgeArg>& vertices) {
  draw.insert(draw.end(), vertices.begin(), vertices.end());
  draw.resize(draw.size() + 15, fixed(0));
  return draw;
}

uint32_t backed_end(const Below& below) { return kBackedEnds[below(std::size(kBackedEnds))]; }

// A W3D sub-image in rows shorter than it is wide (GL reads the last row
// whole), its texels ending at the end of backed memory or 1 to 4 bytes
// past it, created by 0x8010 first.
struct W3dShortRows {
  enum : uint32_t { kFormat, kWidth, kHeight, kRowBytes, kTexels };
  static void shape(const Below& below, Shaped& v) {
    // Formats with bytes to swap, then without; bytes per texel.
    static constexpr uint32_t kFormats[][2] = {{2, 2}, {3, 2}, {5, 2}, {6, 4}, {4, 3}, {9, 2}, {11, 4}};
    const uint32_t* format = kFormats[below(std::size(kFormats))];
    const uint32_t width = 2 + below(31), height = 1 + below(16);
    const uint32_t row_bytes = format[1] * (1 + below(width - 1));
    const uint32_t extent = (height - 1) * row_bytes + width * format[1];
    const uint32_t short_by = below(2) ? 0 : 1 + below(4);
    v = {format[0], width, height, row_bytes, backed_end(below) - extent + short_by};
  }
};

// A client image of 2- or 4-byte values with bytes to swap, in rows shorter
// than it is wide, at exactly the room GL reads or one byte short of it.
struct SwappedShortRows {
  enum : uint32_t { kFormat, kType, kWidth, kHeight, kRowLength, kAlignment, kPixels };
  static void rows(const Below& below, Shaped& v) { shape(below, v, 1 + below(16)); }
  static void row(const Below& below, Shaped& v) { shape(below, v, 1); }
  static void shape(const Below& below, Shaped& v, uint32_t height) {
    // Format, type and the bytes of one pixel.
    static constexpr uint32_t kPixelTypes[][3] = {
        {GL_RGBA, GL_SHORT, 8},  {GL_RGB, GL_UNSIGNED_SHORT, 6}, {GL_LUMINANCE, GL_INT, 4},
        {GL_RGBA, GL_FLOAT, 16}, {GL_LUMINANCE_ALPHA, GL_FLOAT, 8}, {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
        {GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4}, {GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, 4},
    };
    const uint32_t* pixel = kPixelTypes[below(std::size(kPixelTypes))];
    const uint32_t width = 2 + below(31), row_length = 1 + below(width - 1);
    const uint32_t alignment = below(2) ? 1 : 4;
    const uint32_t stride = (row_length * pixel[2] + alignment - 1) / alignment * alignment;
    const uint32_t extent = (height - 1) * stride + width * pixel[2];
    v = {pixel[0], pixel[1], width, height, row_length, alignment, backed_end(below) - extent + below(2)};
  }
};

// The pixel-store settings of SwappedShortRows, then the upload.
std::vector<EdgeCommand> swapped_short_rows(std::vector<EdgeCommand> upload) {
  using S = SwappedShortRows;
  std::vector<EdgeCommand> commands = {
      {op::glPixelStorei, {fixed(GL_UNPACK_SWAP_BYTES), fixed(1)}},
      {op::glPixelStorei, {fixed(GL_UNPACK_ROW_LENGTH), shaped(S::kRowLength)}},
      {op::glPixelStorei, {fixed(GL_UNPACK_ALIGNMENT), shaped(S::kAlignment)}},
  };
  // A texture to update is defined first, before the settings that may
  // refuse it.
  if (upload.size() > 1) commands.insert(commands.begin(), upload.front());
  commands.push_back(upload.back());
  return commands;
}

// A feedback or selection buffer of 64 values, then one that is refused:
// 40 values not backed for their whole size (the first buffer is the
// watched block, which GL must not fill afterwards), or a negative size
// (GL refuses it too and keeps the first buffer: one at the end of memory).
struct RefusedBuffer {
  enum : uint32_t { kFirst, kSize, kAddress, kFeedbackType };
  static void shape(const Below& below, Shaped& v) {
    static constexpr uint32_t kTypes[] = {GL_2D, GL_3D, GL_3D_COLOR, GL_3D_COLOR_TEXTURE, GL_4D_COLOR_TEXTURE};
    static constexpr uint32_t kUnbacked[] = {kMainEnd - 156, th::kHoleBase - 64, 0x1000, 0x50000000};
    const uint32_t type = kTypes[below(std::size(kTypes))];
    if (below(4) == 0)
      v = {kMainEnd - 256, 0u - (1 + below(64)), kMainEnd - 256, type};
    else
      v = {kWatched, 40, kUnbacked[below(std::size(kUnbacked))], type};
  }
};

// A state query for a random name or a known one, its values placed at
// exactly the room the name needs, or one value short of it. The room is
// the library's count of the name's values: GL writes its own count, and a
// count too small shows at the tripwire. A name the library does not know
// gets a room of up to 16 values.
template <uint32_t kValueBytes>
struct StateQuery {
  enum : uint32_t { kName, kValues };
  static void shape(const Below& below, Shaped& v) {
    static constexpr uint32_t kOdd[] = {0x9599, 0x959A, 0xFFFFFFFF};
    uint32_t name;
    switch (below(5)) {
      case 0: name = kOdd[below(std::size(kOdd))]; break;
      case 1: case 2: name = kStateValues[below(std::size(kStateValues))].pname; break;
      default: name = below(0x10000);
    }
    uint32_t count = state_value_count(name);
    if (count == 0) count = 1 + below(16);
    const uint32_t room = count - below(2);
    v = {name, backed_end(below) - room * kValueBytes};
  }
};

const std::vector<EdgeRow>& edge_rows() {
  static const std::vector<EdgeRow> rows = {
      {"depth span read outside the framebuffer", Where::kAny,
       {{kW3dReadDepthSpan, {kCoordinate, kCoordinate, below_of(70), kAnyAddress}}}},
      {"stencil span read outside the framebuffer", Where::kAny,
       {{kW3dReadStencilSpan, {kCoordinate, kCoordinate, below_of(70), kAnyAddress}}}},
      {"glReadPixels target through the hole", Where::kAny,
       {{op::glReadPixels,
         {below_of(64), below_of(48), fixed(64), fixed(32), fixed(GL_RGBA), fixed(GL_UNSIGNED_BYTE), kNearHole}}}},
      // Three vertices 0x810 bytes apart: the second lies in the hole.
      {"client array through the hole", Where::kLegacy,
       {{kClientArrayDrawOpcode,
         client_array_draw({fixed(GL_TRIANGLES), fixed(0), fixed(3), fixed(0), fixed(0)},
                           {fixed(1), fixed(2), fixed(GL_FLOAT), fixed(0x810), kNearHole})}}},
      {"index array through the hole", Where::kLegacy,
       {{kClientArrayDrawOpcode,
         client_array_draw({fixed(GL_POINTS), fixed(0), fixed(3000), fixed(GL_UNSIGNED_SHORT), kNearHole},
                           {fixed(1), fixed(2), fixed(GL_FLOAT), fixed(8), kAnyAddress})}}},
      {"vertex array kept by GL through the hole", Where::kLegacy,
       {{op::glVertexPointer, {fixed(2), fixed(GL_FLOAT), fixed(0x810), kNearHole}},
        {op::glEnableClientState, {fixed(GL_VERTEX_ARRAY)}},
        {op::glDrawArrays, {fixed(GL_POINTS), fixed(0), below_of(4)}},
        {op::glDisableClientState, {fixed(GL_VERTEX_ARRAY)}}}},
      {"a texture image through the hole", Where::kAny,
       {{op::glTexImage2D, {fixed(GL_TEXTURE_2D), fixed(0), fixed(GL_RGBA), fixed(64), fixed(32), fixed(0),
                          fixed(GL_RGBA), fixed(GL_UNSIGNED_BYTE), kNearHole}}}},
      {"random words at the hole", Where::kAny,
       {{op::glReadPixels, {kAnyWord, kAnyWord, below_of(80), below_of(80), kAnyWord, kAnyWord, kNearHole}}}},
      // The texture name is one no context holds: 0x8015 then finds the new
      // texture still bound.
      {"W3D sub-image in short rows at the end of memory", Where::kCore,
       {{kW3dCreateTexture, {shaped(W3dShortRows::kFormat), shaped(W3dShortRows::kWidth),
                             shaped(W3dShortRows::kHeight), fixed(0), fixed(0)}},
        {kW3dUpdateTexture, {fixed(0x7FFF0000), shaped(W3dShortRows::kFormat), fixed(0), fixed(0),
                             shaped(W3dShortRows::kWidth), shaped(W3dShortRows::kHeight),
                             shaped(W3dShortRows::kTexels), shaped(W3dShortRows::kRowBytes), fixed(0)}}},
       &W3dShortRows::shape},
      {"glTexImage2D of swapped short rows", Where::kAny,
       swapped_short_rows({{op::glTexImage2D, {fixed(GL_TEXTURE_2D), fixed(0), fixed(GL_RGBA),
                                               shaped(SwappedShortRows::kWidth), shaped(SwappedShortRows::kHeight),
                                               fixed(0), shaped(SwappedShortRows::kFormat),
                                               shaped(SwappedShortRows::kType), shaped(SwappedShortRows::kPixels)}}}),
       &SwappedShortRows::rows},
      {"glTexSubImage2D of swapped short rows", Where::kAny,
       swapped_short_rows({{op::glTexImage2D, {fixed(GL_TEXTURE_2D), fixed(0), fixed(GL_RGBA), fixed(32), fixed(16),
                                               fixed(0), fixed(GL_RGBA), fixed(GL_UNSIGNED_BYTE), fixed(0)}},
                           {op::glTexSubImage2D, {fixed(GL_TEXTURE_2D), fixed(0), fixed(0), fixed(0),
                                                  shaped(SwappedShortRows::kWidth), shaped(SwappedShortRows::kHeight),
                                                  shaped(SwappedShortRows::kFormat), shaped(SwappedShortRows::kType),
                                                  shaped(SwappedShortRows::kPixels)}}}),
       &SwappedShortRows::rows},
      {"glDrawPixels of swapped short rows", Where::kAny,
       swapped_short_rows({{op::glDrawPixels, {shaped(SwappedShortRows::kWidth), shaped(SwappedShortRows::kHeight),
                                               shaped(SwappedShortRows::kFormat), shaped(SwappedShortRows::kType),
                                               shaped(SwappedShortRows::kPixels)}}}),
       &SwappedShortRows::rows},
      {"glTexImage1D of a swapped row", Where::kAny,
       swapped_short_rows({{op::glTexImage1D, {fixed(GL_TEXTURE_1D), fixed(0), fixed(GL_RGBA),
                                               shaped(SwappedShortRows::kWidth), fixed(0),
                                               shaped(SwappedShortRows::kFormat), shaped(SwappedShortRows::kType),
                                               shaped(SwappedShortRows::kPixels)}}}),
       &SwappedShortRows::row},
      {"glTexSubImage1D of a swapped row", Where::kAny,
       swapped_short_rows({{op::glTexImage1D, {fixed(GL_TEXTURE_1D), fixed(0), fixed(GL_RGBA), fixed(32), fixed(0),
                                               fixed(GL_RGBA), fixed(GL_UNSIGNED_BYTE), fixed(0)}},
                           {op::glTexSubImage1D, {fixed(GL_TEXTURE_1D), fixed(0), fixed(0),
                                                  shaped(SwappedShortRows::kWidth), shaped(SwappedShortRows::kFormat),
                                                  shaped(SwappedShortRows::kType), shaped(SwappedShortRows::kPixels)}}}),
       &SwappedShortRows::row},
      {"a refused feedback buffer, then feedback", Where::kAny,
       {{op::glFeedbackBuffer, {fixed(64), shaped(RefusedBuffer::kFeedbackType), shaped(RefusedBuffer::kFirst)}},
        {op::glFeedbackBuffer,
         {shaped(RefusedBuffer::kSize), shaped(RefusedBuffer::kFeedbackType), shaped(RefusedBuffer::kAddress)}},
        {op::glRenderMode, {fixed(GL_FEEDBACK)}},
        {op::glRectf, {fixed(th::fbits(-0.5f)), fixed(th::fbits(-0.5f)), fixed(th::fbits(0.5f)), fixed(th::fbits(0.5f))}},
        {op::glRenderMode, {fixed(GL_RENDER)}}},
       &RefusedBuffer::shape},
      {"a refused selection buffer, then selection", Where::kAny,
       {{op::glSelectBuffer, {fixed(64), shaped(RefusedBuffer::kFirst)}},
        {op::glSelectBuffer, {shaped(RefusedBuffer::kSize), shaped(RefusedBuffer::kAddress)}},
        {op::glRenderMode, {fixed(GL_SELECT)}},
        {op::glInitNames, {}},
        {op::glPushName, {below_of(100)}},
        {op::glRectf, {fixed(th::fbits(-0.5f)), fixed(th::fbits(-0.5f)), fixed(th::fbits(0.5f)), fixed(th::fbits(0.5f))}},
        {op::glRenderMode, {fixed(GL_RENDER)}}},
       &RefusedBuffer::shape},
      {"glGetBooleanv at the end of memory", Where::kAny,
       {{op::glGetBooleanv, {shaped(StateQuery<1>::kName), shaped(StateQuery<1>::kValues)}}}, &StateQuery<1>::shape},
      {"glGetIntegerv at the end of memory", Where::kAny,
       {{op::glGetIntegerv, {shaped(StateQuery<4>::kName), shaped(StateQuery<4>::kValues)}}}, &StateQuery<4>::shape},
      {"glGetFloatv at the end of memory", Where::kAny,
       {{op::glGetFloatv, {shaped(StateQuery<4>::kName), shaped(StateQuery<4>::kValues)}}}, &StateQuery<4>::shape},
      {"glGetDoublev at the end of memory", Where::kAny,
       {{op::glGetDoublev, {shaped(StateQuery<8>::kName), shaped(StateQuery<8>::kValues)}}}, &StateQuery<8>::shape},
  };
  return rows;
}

class Generator {
 public:
  Generator(uint64_t seed, ContextKind kind, uint32_t index)
      : rng_(seed ^ (uint64_t(kind) << 56) ^ (uint64_t(index) * 0x9E3779B97F4A7C15ull)) {}

  uint32_t below(uint32_t n) { return n ? uint32_t(rng_() % n) : 0; }
  bool chance(uint32_t percent) { return below(100) < percent; }
  template <size_t N>
  uint32_t pick(const uint32_t (&values)[N]) {
    return values[below(N)];
  }

  // A pointer: into a data block, at an edge of backed memory, or unbacked.
  uint32_t address() {
    switch (below(8)) {
      case 0:
        return 0;
      case 1: {
        static constexpr uint32_t kUnbacked[] = {0x1000, 0x50000000, 0x000FFFFC, th::kSplitBase + 2 * th::kSplitSize};
        return pick(kUnbacked);
      }
      case 2:
        return th::kMainBase + th::kMainSize - 1 - below(64);
      case 3:
        return 0xFFFFFFFFu - below(64);
      case 4:
        return chance(50) ? th::kSplitBase + th::kSplitSize - 32 + below(64) : near_hole();
      default: {
        const BlockPlace& b = block_places[below(std::size(block_places))];
        return b.address + (below(b.size) & ~3u);
      }
    }
  }

  // An address up to 64 bytes before the hole of the linear region, or
  // just before its end: a block of more than 64 + 4096 bytes from the
  // first runs through the hole with both ends backed.
  uint32_t near_hole() {
    return chance(80) ? th::kHoleBase - 4 * (1 + below(16)) : th::kHoleBase + th::kHoleSize - 4 * (1 + below(4));
  }

  // A coordinate inside, at the edge of, or far outside a small framebuffer.
  uint32_t coordinate() {
    static constexpr uint32_t kCoordinates[] = {0, 1, 47, 48, 63, 64, 0xFFFFFFFF, 0xFFFFFFC0, 0x7FFFFFFF,
                                                0x7FFFFFF0, 0x80000000, 0x80000010, 0x10000, 0x40000000};
    return chance(30) ? below(64) : pick(kCoordinates);
  }

  uint32_t count() {
    switch (below(6)) {
      case 0:
        return below(3);
      case 1:
        return 1u << below(31);
      case 2: {
        static constexpr uint32_t kHuge[] = {0x7FFFFFFF, 0xFFFFFFFF, 0x80000000, 0x10000, 0xFFFF, 0x100001};
        return pick(kHuge);
      }
      default:
        return below(40);
    }
  }

  uint32_t word() {
    switch (below(20)) {
      case 0: case 1: case 2: case 3: case 4:
        return below(9);
      case 5: case 6:
        return below(300);
      case 7: case 8: case 9: case 10: case 11:
        return pick(kEnums);
      case 12: case 13: {
        static const float kFloats[] = {0, 1, -1, 0.5f, 2, 64, 1e30f, -1e30f, 32, 16};
        return fbits(kFloats[below(10)]);
      }
      case 14:
        return count();
      case 15: case 16: case 17:
        return address();
      default:
        return uint32_t(rng_());
    }
  }

  void fill_blocks(Case& c) {
    for (const BlockPlace& place : block_places) {
      Block b{place.address, std::vector<uint8_t>(place.address == kMiddleBlock ? 1024 : place.size)};
      // Words a pointer may find: small counts and indices, floats, addresses.
      for (size_t i = 0; i + 4 <= b.bytes.size(); i += 4) {
        uint32_t v = chance(50) ? below(8) : chance(50) ? fbits(float(below(64))) : word();
        std::memcpy(&b.bytes[i], &v, 4);  // host order, as GL reads it
      }
      c.blocks.push_back(std::move(b));
    }
  }

  void pass_through_command(ContextKind kind, std::vector<uint32_t>& w) {
    uint32_t opcode = chance(50) ? kFirstPassThroughOpcode + below(kPassThroughOpcodeCount)
                                 : kDeepCommands[below(std::size(kDeepCommands))];
    uint32_t words = pass_through_table[opcode - kFirstPassThroughOpcode].word_count;
    if (chance(3)) words = 1 + below(words + 2);  // a wrong count: a bad command
    size_t header = w.size();
    w.push_back(th::header_word(opcode, words));
    for (uint32_t i = 1; i < words; ++i) w.push_back(word());
    for (const WorkArgument& a : kWorkArguments) {
      if (a.word < words && a.opcode == opcode && (is_core(kind) || !a.core_only) && w[header + a.word] > a.largest)
        w[header + a.word] %= a.largest + 1;
    }
  }

  void w3d_vertex(std::vector<uint32_t>& w) {
    for (int i = 0; i < 16; ++i) {
      if (i < 2) w.push_back(chance(90) ? fbits(float(below(64))) : word());
      else if (i >= 8 && i < 12) w.push_back(chance(80) ? fbits(float(below(2))) : word());
      else w.push_back(chance(80) ? 0 : word());
    }
  }

  void w3d_command(std::vector<uint32_t>& w) {
    const W3dCount& c = kW3dCounts[below(std::size(kW3dCounts))];
    if (c.words == 0) {
      uint32_t n = chance(90) ? below(5) : chance(50) ? 256 : 257;
      uint32_t words = c.opcode == kW3dVertices ? W3dVertices::kFirstRecord + W3dRecord::kWords * n
                                                : W3dPrimitive::kFirstRecord + W3dRecord::kWords * n;
      if (words > 0xFFFF) words = 0xFFFF;
      w.push_back(th::header_word(c.opcode, words));
      if (c.opcode == kW3dVertices) {
        w.push_back(n);
      } else {
        w.push_back(chance(70) ? below(10) : word());  // GL mode
        for (int i = 0; i < 5; ++i) w.push_back(chance(50) ? 0 : word());
        w.push_back(n);
      }
      for (uint32_t i = 0; i < n && w.size() < 0xFFF0; ++i) w3d_vertex(w);
      return;
    }
    uint32_t words = c.words;
    if (chance(3)) words = 1 + below(words + 2);
    w.push_back(th::header_word(c.opcode, words));
    for (uint32_t i = 1; i < words; ++i) {
      if (c.opcode == kW3dSetState && i == W3dSetState::kState) w.push_back(pick(kW3dStateBits));
      else if (i == 1 || chance(30)) w.push_back(below(20));
      else w.push_back(word());
    }
  }

  void extension_command(std::vector<uint32_t>& w) {
    uint32_t which = chance(50) ? 0 : below(5);
    uint32_t words = kExtensionCounts[which];
    if (chance(3)) words = 1 + below(words + 2);
    w.push_back(th::header_word(kClientArrayDrawOpcode + which, words));
    if (which != 0) {
      for (uint32_t i = 1; i < words; ++i) w.push_back(word());
      return;
    }
    // The client-array draw: mode, first, count, index type and address,
    // then four descriptors (enabled, size, type, stride, address).
    static constexpr uint32_t kTypes[] = {0, GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT,
                                          GL_UNSIGNED_INT, GL_FLOAT, GL_DOUBLE, 0x1234};
    std::vector<uint32_t> args = {below(10), chance(80) ? below(8) : count(), chance(80) ? below(16) : count(),
                                  chance(50) ? 0 : pick(kTypes), address()};
    for (int a = 0; a < 4; ++a) {
      args.push_back(chance(70) ? 1 : below(2));
      args.push_back(below(6));
      args.push_back(pick(kTypes));
      args.push_back(chance(70) ? below(5) * 4 : count());
      args.push_back(address());
    }
    for (uint32_t i = 1; i < words; ++i) w.push_back(i - 1 < args.size() ? args[i - 1] : word());
  }

  uint32_t arg(const EdgeArg& a, const Shaped& shaped) {
    switch (a.pick) {
      case Pick::kShaped: return shaped[a.value];
      case Pick::kFixed: return a.value;
      case Pick::kBelow: return below(a.value);
      case Pick::kAddress: return address();
      case Pick::kNearHole: return near_hole();
      case Pick::kCoordinate: return coordinate();
      case Pick::kWord: return word();
    }
    return 0;
  }

  void edge_command(ContextKind kind, std::vector<uint32_t>& w) {
    const std::vector<EdgeRow>& rows = edge_rows();
    const EdgeRow& row = rows[below(uint32_t(rows.size()))];
    if ((row.where == Where::kCore && !is_core(kind)) || (row.where == Where::kLegacy && is_core(kind))) return;
    Shaped shaped = {};
    if (row.shape) row.shape([this](uint32_t n) { return below(n); }, shaped);
    for (const EdgeCommand& c : row.commands) {
      w.push_back(th::header_word(c.opcode, uint32_t(c.args.size() + 1)));
      for (const EdgeArg& a : c.args) w.push_back(arg(a, shaped));
    }
  }

  void command(ContextKind kind, std::vector<uint32_t>& w) {
    uint32_t family = below(100);
    if (family < 6) return edge_command(kind, w);
    // Each family everywhere: W3D commands are refused on legacy contexts,
    // pass-through and extension commands reach a core context's GL as they are.
    uint32_t w3d_share = is_core(kind) ? 40 : 10;
    if (family < w3d_share) w3d_command(w);
    else if (family < w3d_share + 20) extension_command(w);
    else pass_through_command(kind, w);
  }

  Case generate(ContextKind kind, const std::vector<uint32_t>& known_good) {
    Case c;
    c.kind = kind;
    fill_blocks(c);
    uint32_t shape = below(100);
    if (shape < 75) {
      uint32_t commands = 1 + below(8);
      for (uint32_t i = 0; i < commands; ++i) command(kind, c.words);
    } else if (shape < 90) {
      // The known-good buffer with a few words changed.
      c.words = known_good;
      for (uint32_t i = 1 + below(4); i > 0; --i) c.words[below(uint32_t(c.words.size()))] = word();
    } else {
      // A header whose count runs past the end, or an opcode out of range.
      for (uint32_t i = 1 + below(3); i > 0; --i) command(kind, c.words);
      c.words.push_back(chance(50) ? (below(0x10000) << 16 | (1 + below(0xFFFF))) : uint32_t(rng_()));
    }
    c.length = uint32_t(c.words.size() * 4);
    // Cut a buffer short anywhere, even inside a word.
    if (chance(15)) c.length = below(c.length + 1);
    // A buffer whose commands run up to the hole of the linear region and
    // whose length reaches past it: both ends backed, the middle not.
    if (chance(2)) {
      c.buffer = th::kHoleBase - c.length;
      c.length += th::kHoleSize + 4 * below(64);
    }
    if (chance(8)) {
      c.swap = true;
      if (is_offscreen(kind) && chance(80)) {
        // Bitmap base, bytes per row, format, bitmap width and height, x, y, width, height.
        c.read_back = {address(), chance(60) ? 4 * below(80) : count(), below(16),
                       chance(70) ? below(80) : count(), chance(70) ? below(80) : count(),
                       chance(80) ? below(8) : count(), chance(80) ? below(8) : count(),
                       chance(70) ? below(80) : count(), chance(70) ? below(80) : count()};
      }
    }
    return c;
  }

 private:
  std::mt19937_64 rng_;
};

// A command of any family: its header, then the argument words.
void append(std::vector<uint32_t>& w, uint32_t opcode, std::initializer_list<uint32_t> args) {
  w.push_back(th::header_word(opcode, uint32_t(args.size() + 1)));
  w.insert(w.end(), args.begin(), args.end());
}

// The state every context draws the known-good picture with, reset through
// the pass-through (and, for core contexts, the W3D state commands too, so
// that the renderer's own record of its state agrees with GL's).
void reset_common(std::vector<uint32_t>& w, int width, int height) {
  for (uint32_t cap : {GL_SCISSOR_TEST, GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_CULL_FACE, GL_COLOR_LOGIC_OP,
                       GL_POLYGON_OFFSET_FILL, GL_POLYGON_SMOOTH, 0x3000, 0x3001, 0x3002, 0x3003, 0x3004, 0x3005})
    append(w, op::glDisable, {cap});
  append(w, op::glColorMask, {1, 1, 1, 1});
  append(w, op::glPolygonMode, {GL_FRONT_AND_BACK, GL_FILL});
  append(w, op::glDrawBuffer, {GL_BACK});
  append(w, op::glReadBuffer, {GL_BACK});
  append(w, op::glViewport, {0, 0, uint32_t(width), uint32_t(height)});
  for (uint32_t p : {GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS, GL_PACK_SKIP_PIXELS, GL_PACK_SWAP_BYTES,
                     GL_PACK_LSB_FIRST})
    append(w, op::glPixelStorei, {p, 0});
  append(w, op::glPixelStorei, {GL_PACK_ALIGNMENT, 4});
  append(w, op::glClearColor, {0, 0, fbits(1), fbits(1)});
  append(w, op::glClear, {GL_COLOR_BUFFER_BIT});
}

void read_back(std::vector<uint32_t>& w, int width, int height, uint32_t pixels) {
  append(w, op::glReadPixels, {uint32_t(width / 2), uint32_t(height / 2), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels});
  append(w, op::glReadPixels, {1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels + 4});
}

}  // namespace

uint32_t buffer_address() { return kBuffer; }
uint32_t pixels_address() { return kPixels; }
uint32_t watched_address() { return kWatched; }

std::vector<uint32_t> known_good_buffer(ContextKind kind, int width, int height, uint32_t pixels) {
  std::vector<uint32_t> w;
  if (!is_core(kind)) {
    // Out of glBegin, display-list compilation and feedback or selection.
    append(w, op::glEnd, {});
    append(w, op::glEndList, {});
    append(w, op::glRenderMode, {GL_RENDER});
    for (uint32_t unit : {GL_TEXTURE1, GL_TEXTURE0}) {
      append(w, kActiveTextureOpcode, {unit});
      for (uint32_t target : {GL_TEXTURE_1D, GL_TEXTURE_2D, 0x806F /* 3D */, 0x8513 /* cube map */})
        append(w, op::glDisable, {target});
    }
    for (uint32_t cap : {GL_LIGHTING, GL_FOG, GL_ALPHA_TEST, GL_POLYGON_STIPPLE, GL_INDEX_LOGIC_OP,
                         GL_COLOR_MATERIAL, 0x8458 /* colour sum */})
      append(w, op::glDisable, {cap});
    append(w, op::glPixelTransferi, {GL_MAP_COLOR, 0});
    for (uint32_t scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
      append(w, op::glPixelTransferf, {scale, fbits(1)});
    for (uint32_t bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
      append(w, op::glPixelTransferf, {bias, 0});
    for (uint32_t mode : {GL_PROJECTION, GL_MODELVIEW}) {
      append(w, op::glMatrixMode, {mode});
      append(w, op::glLoadIdentity, {});
    }
    reset_common(w, width, height);
    append(w, op::glColor4f, {fbits(1), 0, 0, fbits(1)});
    append(w, op::glBegin, {GL_QUADS});
    for (float x : {-0.5f, 0.5f})
      for (float y : {-0.5f, 0.5f}) append(w, op::glVertex2f, {fbits(x), fbits(x < 0 ? y : -y)});
    append(w, op::glEnd, {});
  } else {
    // W3D state first: its setters may skip GL when their own record says
    // the state is already so, and the pass-through may have changed GL.
    for (uint32_t bit : kW3dStateBits) append(w, kW3dSetState, {bit, 0});
    for (uint32_t cap : {0x3006u, 0x3007u}) append(w, op::glDisable, {cap});
    reset_common(w, width, height);
    // A red rectangle over the middle, in window pixels from the top left.
    const float x0 = width / 4.0f, x1 = 3 * width / 4.0f, y0 = height / 4.0f, y1 = 3 * height / 4.0f;
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    w.push_back(th::header_word(kW3dPrimitive, W3dPrimitive::kFirstRecord + 4 * W3dRecord::kWords));
    // Each record carries its colour.
    for (uint32_t v : {uint32_t(GL_TRIANGLE_FAN), uint32_t(kW3dVertexColor), 0u, 0u, 0u, 0u, 4u}) w.push_back(v);
    for (const auto& p : corners) {
      uint32_t record[W3dRecord::kWords] = {};
      record[W3dRecord::kX] = fbits(p[0]);
      record[W3dRecord::kY] = fbits(p[1]);
      record[W3dRecord::kW] = record[W3dRecord::kRed] = record[W3dRecord::kAlpha] = fbits(1);
      w.insert(w.end(), std::begin(record), std::end(record));
    }
  }
  read_back(w, width, height, pixels);
  return w;
}

Case generate(uint64_t seed, ContextKind kind, uint32_t index) {
  Generator g(seed, kind, index);
  return g.generate(kind, known_good_buffer(kind, 64, 48, kPixels));
}

std::string fixture_text(const Case& c, const std::string& name) {
  std::string text = "    {\"" + name + "\", fuzz::k";
  static constexpr const char* kKinds[kContextKinds] = {"Legacy", "Core", "OffscreenLegacy", "OffscreenCore"};
  text += kKinds[c.kind];
  char number[16];
  auto hex = [&](uint32_t v) {
    std::snprintf(number, sizeof number, "0x%X", unsigned(v));
    return std::string(number);
  };
  text += ",\n     {";
  for (const Block& b : c.blocks) {
    text += "{" + hex(b.address) + ", {";
    for (size_t i = 0; i < b.bytes.size(); ++i) text += (i ? "," : "") + std::to_string(b.bytes[i]);
    text += "}},";
  }
  text += "},\n     {";
  for (size_t i = 0; i < c.words.size(); ++i) text += (i ? ", " : "") + hex(c.words[i]);
  text += "},\n     " + std::to_string(c.length) + ", " + (c.swap ? "true" : "false") + ", {";
  for (size_t i = 0; i < c.read_back.size(); ++i) text += (i ? ", " : "") + hex(c.read_back[i]);
  text += "}";
  if (c.buffer) text += ", " + hex(c.buffer);
  text += "},\n";
  return text;
}

}  // namespace fuzz

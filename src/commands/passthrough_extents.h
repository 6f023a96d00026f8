// How far GL reaches behind each pointer argument of the pass-through: one
// rule per pointer parameter of every GL 1.1 entry point, as data. A rule
// names the pointer's argument word, how its byte count is computed, and the
// argument words that computation reads. resolve_pointer_argument
// (passthrough_extents.cpp) evaluates the rule of the word it is asked for
// and resolves the whole stretch with resolve_range.
#pragma once
#include <cstdint>
#include <initializer_list>
#include "commands/passthrough_handlers.h"

enum class ExtentKind : uint8_t {
  kFixed,            // `count` values
  kCountWord,        // args[0] values (a GLsizei; negative skips the call)
  kByPname,          // values by the pname in args[0], from pname table `count`
  kGetState,         // glGet*v: values by the pname in args[0] (passthrough_state_values.h)
  kCallLists,        // args[0] list names of the type in args[1]
  kIndices,          // args[0] indices of the type in args[1]
  kPixelMapValues,   // the current size of the pixel map in args[0]
  kMap1,             // control points: target args[0], stride args[1], order args[2]
  kMap2,             // target, u stride, u order, v stride, v order in args[0..4]
  kGetMap,           // glGetMap*v: target args[0], query args[1]
  kImageUnpack,      // width args[0], height args[1] (none: one row), format args[2], type args[3]
  kImagePack,        // the same, written by GL through the pack settings
  kTexImagePack,     // glGetTexImage: target args[0], level args[1], format args[2], type args[3]
  kBitmapUnpack,     // a bitmap of width args[0] and height args[1], or `count` square
  kBitmapPack,       // a `count` square bitmap written through the pack settings
  kKeptArray,        // an array GL keeps: bounded at the draws (passthrough_kept_arrays.cpp)
  kOwnHandler,       // the command's own handler resolves it
};

// The pname tables of kByPname.
enum PnameTable : uint16_t {
  kFogParameters,
  kLightModelParameters,
  kLightParameters,
  kMaterialParameters,
  kTexEnvParameters,
  kTexGenParameters,
  kTexParameters,
  kTexLevelParameters,
};

struct ExtentRule {
  const char* name;        // the entry point the rule belongs to
  uint8_t word;            // argument word of the pointer
  ExtentKind kind;
  uint8_t value_bytes;     // bytes of one value behind the pointer
  bool null_without_data;  // address 0 asks GL to define the object without data
  uint16_t count;          // kFixed: values; kByPname: the table; bitmaps: the square's side
  uint8_t args[5];         // argument words the computation reads
};

// In a rule's parameter list: no parameter (its argument word reads as 0).
constexpr uint32_t kNoParameter = 0xFF;

// A rule for parameter `pointer` of Fn, reading parameters `params`.
template <auto Fn>
constexpr ExtentRule extent_rule(const char* name, uint32_t pointer, ExtentKind kind,
                                 std::initializer_list<uint32_t> params = {}, uint16_t count = 0,
                                 bool null_without_data = false) {
  using P = GlPrototype<Fn>;
  ExtentRule rule{name, uint8_t(P::words[pointer]), kind, uint8_t(P::value_bytes[pointer]),
                  null_without_data, count, {}};
  uint32_t i = 0;
  for (uint32_t param : params) rule.args[i++] = param == kNoParameter ? 0 : uint8_t(P::words[param]);
  return rule;
}

#define EXTENT(fn, ...) extent_rule<&fn>(#fn, __VA_ARGS__)

using EK = ExtentKind;

// Sorted by entry point as the opcodes are; parameters counted from 0.
inline constexpr ExtentRule kExtentRules[] = {
    EXTENT(glAreTexturesResident, 1, EK::kCountWord, {0}),
    EXTENT(glAreTexturesResident, 2, EK::kCountWord, {0}),
    EXTENT(glBitmap, 6, EK::kBitmapUnpack, {0, 1}),
    EXTENT(glCallLists, 2, EK::kCallLists, {0, 1}),
    EXTENT(glClipPlane, 1, EK::kFixed, {}, 4),
    EXTENT(glColor3bv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor3dv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor3fv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor3iv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor3sv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor3ubv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor3uiv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor3usv, 0, EK::kFixed, {}, 3),
    EXTENT(glColor4bv, 0, EK::kFixed, {}, 4),
    EXTENT(glColor4dv, 0, EK::kFixed, {}, 4),
    EXTENT(glColor4fv, 0, EK::kFixed, {}, 4),
    EXTENT(glColor4iv, 0, EK::kFixed, {}, 4),
    EXTENT(glColor4sv, 0, EK::kFixed, {}, 4),
    EXTENT(glColor4ubv, 0, EK::kFixed, {}, 4),
    EXTENT(glColor4uiv, 0, EK::kFixed, {}, 4),
    EXTENT(glColor4usv, 0, EK::kFixed, {}, 4),
    EXTENT(glColorPointer, 3, EK::kKeptArray),
    EXTENT(glDeleteTextures, 1, EK::kCountWord, {0}),
    EXTENT(glDrawElements, 3, EK::kIndices, {1, 2}),
    EXTENT(glDrawPixels, 4, EK::kImageUnpack, {0, 1, 2, 3}),
    EXTENT(glEdgeFlagPointer, 1, EK::kKeptArray),
    EXTENT(glEdgeFlagv, 0, EK::kFixed, {}, 1),
    EXTENT(glEvalCoord1dv, 0, EK::kFixed, {}, 1),
    EXTENT(glEvalCoord1fv, 0, EK::kFixed, {}, 1),
    EXTENT(glEvalCoord2dv, 0, EK::kFixed, {}, 2),
    EXTENT(glEvalCoord2fv, 0, EK::kFixed, {}, 2),
    EXTENT(glFeedbackBuffer, 2, EK::kCountWord, {0}),
    EXTENT(glFogfv, 1, EK::kByPname, {0}, kFogParameters),
    EXTENT(glFogiv, 1, EK::kByPname, {0}, kFogParameters),
    EXTENT(glGenTextures, 1, EK::kCountWord, {0}),
    EXTENT(glGetBooleanv, 1, EK::kGetState, {0}),
    EXTENT(glGetClipPlane, 1, EK::kFixed, {}, 4),
    EXTENT(glGetDoublev, 1, EK::kGetState, {0}),
    EXTENT(glGetFloatv, 1, EK::kGetState, {0}),
    EXTENT(glGetIntegerv, 1, EK::kGetState, {0}),
    EXTENT(glGetLightfv, 2, EK::kByPname, {1}, kLightParameters),
    EXTENT(glGetLightiv, 2, EK::kByPname, {1}, kLightParameters),
    EXTENT(glGetMapdv, 2, EK::kGetMap, {0, 1}),
    EXTENT(glGetMapfv, 2, EK::kGetMap, {0, 1}),
    EXTENT(glGetMapiv, 2, EK::kGetMap, {0, 1}),
    EXTENT(glGetMaterialfv, 2, EK::kByPname, {1}, kMaterialParameters),
    EXTENT(glGetMaterialiv, 2, EK::kByPname, {1}, kMaterialParameters),
    EXTENT(glGetPixelMapfv, 1, EK::kPixelMapValues, {0}),
    EXTENT(glGetPixelMapuiv, 1, EK::kPixelMapValues, {0}),
    EXTENT(glGetPixelMapusv, 1, EK::kPixelMapValues, {0}),
    EXTENT(glGetPointerv, 1, EK::kOwnHandler),
    EXTENT(glGetPolygonStipple, 0, EK::kBitmapPack, {}, 32),
    EXTENT(glGetTexEnvfv, 2, EK::kByPname, {1}, kTexEnvParameters),
    EXTENT(glGetTexEnviv, 2, EK::kByPname, {1}, kTexEnvParameters),
    EXTENT(glGetTexGendv, 2, EK::kByPname, {1}, kTexGenParameters),
    EXTENT(glGetTexGenfv, 2, EK::kByPname, {1}, kTexGenParameters),
    EXTENT(glGetTexGeniv, 2, EK::kByPname, {1}, kTexGenParameters),
    EXTENT(glGetTexImage, 4, EK::kTexImagePack, {0, 1, 2, 3}),
    EXTENT(glGetTexLevelParameterfv, 3, EK::kByPname, {2}, kTexLevelParameters),
    EXTENT(glGetTexLevelParameteriv, 3, EK::kByPname, {2}, kTexLevelParameters),
    EXTENT(glGetTexParameterfv, 2, EK::kByPname, {1}, kTexParameters),
    EXTENT(glGetTexParameteriv, 2, EK::kByPname, {1}, kTexParameters),
    EXTENT(glIndexPointer, 2, EK::kKeptArray),
    EXTENT(glIndexdv, 0, EK::kFixed, {}, 1),
    EXTENT(glIndexfv, 0, EK::kFixed, {}, 1),
    EXTENT(glIndexiv, 0, EK::kFixed, {}, 1),
    EXTENT(glIndexsv, 0, EK::kFixed, {}, 1),
    EXTENT(glIndexubv, 0, EK::kFixed, {}, 1),
    EXTENT(glInterleavedArrays, 2, EK::kKeptArray),
    EXTENT(glLightModelfv, 1, EK::kByPname, {0}, kLightModelParameters),
    EXTENT(glLightModeliv, 1, EK::kByPname, {0}, kLightModelParameters),
    EXTENT(glLightfv, 2, EK::kByPname, {1}, kLightParameters),
    EXTENT(glLightiv, 2, EK::kByPname, {1}, kLightParameters),
    EXTENT(glLoadMatrixd, 0, EK::kFixed, {}, 16),
    EXTENT(glLoadMatrixf, 0, EK::kFixed, {}, 16),
    EXTENT(glMap1d, 5, EK::kMap1, {0, 3, 4}),
    EXTENT(glMap1f, 5, EK::kMap1, {0, 3, 4}),
    EXTENT(glMap2d, 9, EK::kMap2, {0, 3, 4, 7, 8}),
    EXTENT(glMap2f, 9, EK::kMap2, {0, 3, 4, 7, 8}),
    EXTENT(glMaterialfv, 2, EK::kByPname, {1}, kMaterialParameters),
    EXTENT(glMaterialiv, 2, EK::kByPname, {1}, kMaterialParameters),
    EXTENT(glMultMatrixd, 0, EK::kFixed, {}, 16),
    EXTENT(glMultMatrixf, 0, EK::kFixed, {}, 16),
    EXTENT(glNormal3bv, 0, EK::kFixed, {}, 3),
    EXTENT(glNormal3dv, 0, EK::kFixed, {}, 3),
    EXTENT(glNormal3fv, 0, EK::kFixed, {}, 3),
    EXTENT(glNormal3iv, 0, EK::kFixed, {}, 3),
    EXTENT(glNormal3sv, 0, EK::kFixed, {}, 3),
    EXTENT(glNormalPointer, 2, EK::kKeptArray),
    EXTENT(glPixelMapfv, 2, EK::kCountWord, {1}),
    EXTENT(glPixelMapuiv, 2, EK::kCountWord, {1}),
    EXTENT(glPixelMapusv, 2, EK::kCountWord, {1}),
    EXTENT(glPolygonStipple, 0, EK::kBitmapUnpack, {}, 32),
    EXTENT(glPrioritizeTextures, 1, EK::kCountWord, {0}),
    EXTENT(glPrioritizeTextures, 2, EK::kCountWord, {0}),
    EXTENT(glRasterPos2dv, 0, EK::kFixed, {}, 2),
    EXTENT(glRasterPos2fv, 0, EK::kFixed, {}, 2),
    EXTENT(glRasterPos2iv, 0, EK::kFixed, {}, 2),
    EXTENT(glRasterPos2sv, 0, EK::kFixed, {}, 2),
    EXTENT(glRasterPos3dv, 0, EK::kFixed, {}, 3),
    EXTENT(glRasterPos3fv, 0, EK::kFixed, {}, 3),
    EXTENT(glRasterPos3iv, 0, EK::kFixed, {}, 3),
    EXTENT(glRasterPos3sv, 0, EK::kFixed, {}, 3),
    EXTENT(glRasterPos4dv, 0, EK::kFixed, {}, 4),
    EXTENT(glRasterPos4fv, 0, EK::kFixed, {}, 4),
    EXTENT(glRasterPos4iv, 0, EK::kFixed, {}, 4),
    EXTENT(glRasterPos4sv, 0, EK::kFixed, {}, 4),
    EXTENT(glReadPixels, 6, EK::kImagePack, {2, 3, 4, 5}),
    EXTENT(glRectdv, 0, EK::kFixed, {}, 2),
    EXTENT(glRectdv, 1, EK::kFixed, {}, 2),
    EXTENT(glRectfv, 0, EK::kFixed, {}, 2),
    EXTENT(glRectfv, 1, EK::kFixed, {}, 2),
    EXTENT(glRectiv, 0, EK::kFixed, {}, 2),
    EXTENT(glRectiv, 1, EK::kFixed, {}, 2),
    EXTENT(glRectsv, 0, EK::kFixed, {}, 2),
    EXTENT(glRectsv, 1, EK::kFixed, {}, 2),
    EXTENT(glSelectBuffer, 1, EK::kCountWord, {0}),
    EXTENT(glTexCoord1dv, 0, EK::kFixed, {}, 1),
    EXTENT(glTexCoord1fv, 0, EK::kFixed, {}, 1),
    EXTENT(glTexCoord1iv, 0, EK::kFixed, {}, 1),
    EXTENT(glTexCoord1sv, 0, EK::kFixed, {}, 1),
    EXTENT(glTexCoord2dv, 0, EK::kFixed, {}, 2),
    EXTENT(glTexCoord2fv, 0, EK::kFixed, {}, 2),
    EXTENT(glTexCoord2iv, 0, EK::kFixed, {}, 2),
    EXTENT(glTexCoord2sv, 0, EK::kFixed, {}, 2),
    EXTENT(glTexCoord3dv, 0, EK::kFixed, {}, 3),
    EXTENT(glTexCoord3fv, 0, EK::kFixed, {}, 3),
    EXTENT(glTexCoord3iv, 0, EK::kFixed, {}, 3),
    EXTENT(glTexCoord3sv, 0, EK::kFixed, {}, 3),
    EXTENT(glTexCoord4dv, 0, EK::kFixed, {}, 4),
    EXTENT(glTexCoord4fv, 0, EK::kFixed, {}, 4),
    EXTENT(glTexCoord4iv, 0, EK::kFixed, {}, 4),
    EXTENT(glTexCoord4sv, 0, EK::kFixed, {}, 4),
    EXTENT(glTexCoordPointer, 3, EK::kKeptArray),
    EXTENT(glTexEnvfv, 2, EK::kByPname, {1}, kTexEnvParameters),
    EXTENT(glTexEnviv, 2, EK::kByPname, {1}, kTexEnvParameters),
    EXTENT(glTexGendv, 2, EK::kByPname, {1}, kTexGenParameters),
    EXTENT(glTexGenfv, 2, EK::kByPname, {1}, kTexGenParameters),
    EXTENT(glTexGeniv, 2, EK::kByPname, {1}, kTexGenParameters),
    EXTENT(glTexImage1D, 7, EK::kImageUnpack, {3, kNoParameter, 5, 6}, 0, true),
    EXTENT(glTexImage2D, 8, EK::kImageUnpack, {3, 4, 6, 7}, 0, true),
    EXTENT(glTexParameterfv, 2, EK::kByPname, {1}, kTexParameters),
    EXTENT(glTexParameteriv, 2, EK::kByPname, {1}, kTexParameters),
    EXTENT(glTexSubImage1D, 6, EK::kImageUnpack, {3, kNoParameter, 4, 5}),
    EXTENT(glTexSubImage2D, 8, EK::kImageUnpack, {4, 5, 6, 7}),
    EXTENT(glVertex2dv, 0, EK::kFixed, {}, 2),
    EXTENT(glVertex2fv, 0, EK::kFixed, {}, 2),
    EXTENT(glVertex2iv, 0, EK::kFixed, {}, 2),
    EXTENT(glVertex2sv, 0, EK::kFixed, {}, 2),
    EXTENT(glVertex3dv, 0, EK::kFixed, {}, 3),
    EXTENT(glVertex3fv, 0, EK::kFixed, {}, 3),
    EXTENT(glVertex3iv, 0, EK::kFixed, {}, 3),
    EXTENT(glVertex3sv, 0, EK::kFixed, {}, 3),
    EXTENT(glVertex4dv, 0, EK::kFixed, {}, 4),
    EXTENT(glVertex4fv, 0, EK::kFixed, {}, 4),
    EXTENT(glVertex4iv, 0, EK::kFixed, {}, 4),
    EXTENT(glVertex4sv, 0, EK::kFixed, {}, 4),
    EXTENT(glVertexPointer, 3, EK::kKeptArray),
};

#undef EXTENT

constexpr bool same_name(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// The rules of one entry point: they stand together in the table.
struct ExtentRules {
  const ExtentRule* first;
  uint32_t count;
};

constexpr ExtentRules extent_rules_of(const char* name) {
  ExtentRules rules{nullptr, 0};
  for (const ExtentRule& rule : kExtentRules) {
    if (!same_name(rule.name, name)) continue;
    if (!rules.first) rules.first = &rule;
    ++rules.count;
  }
  return rules;
}

// Evaluates a rule: the bytes GL reaches from the pointer, or false when the
// arguments are ones GL refuses without a defined extent (a negative count,
// an unknown type or target): such a command is skipped.
bool pointer_extent(const CommandView& command, const ExtentRule& rule, uint64_t& bytes);

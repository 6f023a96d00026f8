/*
 * Maps the read-back format codes 2 to 13 to row converters. For each code it picks the highest
 * instruction-set level the processor runs, and falls back down the level tables wherever that
 * level has no kernel of its own. The choice for every code is made once, at the first
 * row_converter call, and kept in a function-local static; row_converter_at repeats the same
 * lookup for any level that is supported. The scalar table covers every code, so it is the last
 * fallback, and convert_pixel uses it too.
 */
#include "offscreen/pixel_formats.h"
#include "offscreen/pixel_rule.h"

namespace {

// Unsigned subtraction makes codes 0 and 1 wrap to huge values (1 - 2 gives 0xFFFFFFFF), so one
// comparison rejects them along with 14 and above.
bool is_pixel_format(uint32_t code) { return code - kFirstPixelFormat < kPixelFormatCount; }

// The levels from the best down; a level lacking a kernel for a format uses
// the next one below it.
const RowConverterTable* const kLevelTables[] = {
    &kScalarRowConverters, &kSse2RowConverters, &kSsse3RowConverters, &kAvx2RowConverters};

RowConverter pick(uint32_t code, KernelLevel level) {
  // The index follows the enum values (scalar 0 to avx2 3), and it stops at the scalar table,
  // whose entries are all filled.
  for (int l = int(level); l >= 0; --l)
    if (RowConverter c = (*kLevelTables[l])[code - kFirstPixelFormat]) return c;
  return nullptr;
}

struct BestConverters {
  RowConverterTable table;
};

BestConverters choose_best() {
  // sse2 is the floor because kernel_level_supported reports it without a check; avx2 is tested
  // last so that it wins when both are present.
  KernelLevel best = KernelLevel::sse2;
  if (kernel_level_supported(KernelLevel::ssse3)) best = KernelLevel::ssse3;
  if (kernel_level_supported(KernelLevel::avx2)) best = KernelLevel::avx2;
  BestConverters b{};
  for (uint32_t i = 0; i < kPixelFormatCount; ++i) b.table[i] = pick(kFirstPixelFormat + i, best);
  return b;
}

}  // namespace

const RowConverterTable kScalarRowConverters = {
    &convert_row_scalar<2>,  &convert_row_scalar<3>,  &convert_row_scalar<4>,
    &convert_row_scalar<5>,  &convert_row_scalar<6>,  &convert_row_scalar<7>,
    &convert_row_scalar<8>,  &convert_row_scalar<9>,  &convert_row_scalar<10>,
    &convert_row_scalar<11>, &convert_row_scalar<12>, &convert_row_scalar<13>};

uint32_t pixel_format_bytes_per_pixel(uint32_t code) {
  return is_pixel_format(code) ? pixel_format_rule(code).bytes_per_pixel : 0;
}

void convert_pixel(uint32_t code, const uint8_t* bgra, uint8_t* out) {
  if (is_pixel_format(code)) kScalarRowConverters[code - kFirstPixelFormat](bgra, out, 1);
}

bool kernel_level_supported(KernelLevel level) {
  __builtin_cpu_init();
  switch (level) {
    case KernelLevel::scalar:
    case KernelLevel::sse2: return true;
    case KernelLevel::ssse3: return __builtin_cpu_supports("ssse3");
    case KernelLevel::avx2: return __builtin_cpu_supports("avx2");
  }
  return false;
}

RowConverter row_converter_at(uint32_t code, KernelLevel level) {
  // A level the processor cannot run yields null rather than a kernel that would fail on it.
  if (!is_pixel_format(code) || !kernel_level_supported(level)) return nullptr;
  return pick(code, level);
}

RowConverter row_converter(uint32_t code) {
  // Chosen at the first conversion rather than at load: the library runs no
  // code of its own when it is loaded.
  static const BestConverters best = choose_best();
  return is_pixel_format(code) ? best.table[code - kFirstPixelFormat] : nullptr;
}

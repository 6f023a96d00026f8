// AVX2 row converters for the 16-bit formats: 16 pixels per step. Chosen at
// run time only.
#include <immintrin.h>
#include "offscreen/pixel_rule.h"

#define VL_AVX2 __attribute__((target("avx2")))

namespace {

template <int Bits>
VL_AVX2 inline __m256i shift_lanes(__m256i x) {
  if constexpr (Bits > 0) return _mm256_slli_epi32(x, Bits);
  else if constexpr (Bits < 0) return _mm256_srli_epi32(x, -Bits);
  else return x;
}

template <Packing P, int Component>
VL_AVX2 inline __m256i field(__m256i p) {
  constexpr LaneField f = packing_field(P, Component);
  return _mm256_and_si256(shift_lanes<f.shift>(p), _mm256_set1_epi32(int(f.mask)));
}

// Eight pixels to their 16-bit values, sign-extended in 32-bit lanes.
template <Packing P>
VL_AVX2 inline __m256i pack16_lanes(const uint8_t* s) {
  __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  __m256i v = _mm256_or_si256(_mm256_or_si256(field<P, 0>(p), field<P, 1>(p)), field<P, 2>(p));
  return _mm256_srai_epi32(v, 16);
}

template <uint32_t Code>
VL_AVX2 void convert_row_avx2(const uint8_t* s, uint8_t* d, size_t n) {
  constexpr PixelFormatRule rule = pixel_format_rule(Code);
  static_assert(rule.bytes_per_pixel == 2, "16-bit formats only");
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    // The pack works within 128-bit halves; the permute puts the pixels back in order.
    __m256i v = _mm256_packs_epi32(pack16_lanes<rule.packing>(s + 4 * i),
                                   pack16_lanes<rule.packing>(s + 4 * i + 32));
    v = _mm256_permute4x64_epi64(v, 0xD8);
    if constexpr (rule.high_byte_first)
      v = _mm256_or_si256(_mm256_slli_epi16(v, 8), _mm256_srli_epi16(v, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 2 * i), v);
  }
  convert_row_scalar<Code>(s + 4 * i, d + 2 * i, n - i);
  // The compiler leaves the upper halves dirty here; legacy SSE code after us
  // would pay for it on every instruction.
  _mm256_zeroupper();
}

}  // namespace

const RowConverterTable kAvx2RowConverters = {
    nullptr, nullptr, &convert_row_avx2<4>,  &convert_row_avx2<5>,  nullptr, nullptr,
    nullptr, nullptr, &convert_row_avx2<10>, &convert_row_avx2<11>, &convert_row_avx2<12>,
    &convert_row_avx2<13>};

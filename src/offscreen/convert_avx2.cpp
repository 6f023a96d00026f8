// AVX2 row converters: every format, 8 or 16 pixels per step. Chosen at run
// time only. Each returns through _mm256_zeroupper: the compiler leaves the
// upper halves dirty, and legacy SSE code after us would pay for it on every
// instruction.
#include <immintrin.h>
#include "offscreen/pixel_rule.h"

#define VL_AVX2 __attribute__((target("avx2")))

namespace {

VL_AVX2 inline __m256i load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
VL_AVX2 inline void store(uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// The same 16-byte pshufb mask in both halves: vpshufb works within each.
VL_AVX2 inline __m256i both_halves(const ShuffleMask& m) {
  const __m128i h = _mm_setr_epi8(m.b[0], m.b[1], m.b[2], m.b[3], m.b[4], m.b[5], m.b[6], m.b[7],
                                  m.b[8], m.b[9], m.b[10], m.b[11], m.b[12], m.b[13], m.b[14], m.b[15]);
  return _mm256_broadcastsi128_si256(h);
}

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

// Eight pixels to their 16-bit values, in the upper half of each 32-bit lane.
template <Packing P>
VL_AVX2 inline __m256i pack16_high(const uint8_t* s) {
  const __m256i p = load(s);
  return _mm256_or_si256(_mm256_or_si256(field<P, 0>(p), field<P, 1>(p)), field<P, 2>(p));
}

// Picks the two bytes of each lane's upper half, high byte first, into the
// low eight bytes of each 128-bit half: the byte order is set by the shuffle
// itself, with no swap after a pack.
constexpr ShuffleMask high_byte_first_mask() {
  ShuffleMask m{};
  for (int o = 0; o < 16; ++o) m.b[o] = o < 8 ? int8_t(4 * (o / 2) + 3 - o % 2) : int8_t(-128);
  return m;
}

template <uint32_t Code>
VL_AVX2 void convert_row_avx2(const uint8_t* s, uint8_t* d, size_t n) {
  constexpr PixelFormatRule rule = pixel_format_rule(Code);
  size_t i = 0;
  if constexpr (rule.bytes_per_pixel == 2 && rule.high_byte_first) {
    const __m256i pick = both_halves(high_byte_first_mask());
    for (; i + 16 <= n; i += 16) {
      const __m256i a = _mm256_shuffle_epi8(pack16_high<rule.packing>(s + 4 * i), pick);
      const __m256i b = _mm256_shuffle_epi8(pack16_high<rule.packing>(s + 4 * i + 32), pick);
      // Halves hold pixels a0-3 b0-3 | a4-7 b4-7; the permute orders them.
      store(d + 2 * i, _mm256_permute4x64_epi64(_mm256_unpacklo_epi64(a, b), 0xD8));
    }
  } else if constexpr (rule.bytes_per_pixel == 2) {
    for (; i + 16 <= n; i += 16) {
      // Sign-extended, which the signed saturating pack keeps bit for bit; it
      // works within 128-bit halves, and the permute puts the pixels in order.
      const __m256i a = _mm256_srai_epi32(pack16_high<rule.packing>(s + 4 * i), 16);
      const __m256i b = _mm256_srai_epi32(pack16_high<rule.packing>(s + 4 * i + 32), 16);
      store(d + 2 * i, _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8));
    }
  } else if constexpr (rule.bytes_per_pixel == 3) {
    // Each half's four pixels become its low 12 bytes; the dword permute
    // joins the two runs into 24 bytes. The 32-byte store writes 8 bytes
    // past them, which the next step overwrites: the loop stops while the
    // store still ends inside the row.
    const __m256i pick = both_halves(shuffle_mask(Code, 0, 0));
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
    for (; 3 * i + 32 <= 3 * n; i += 8)
      store(d + 3 * i, _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(load(s + 4 * i), pick), join));
  } else {
    const __m256i pick = both_halves(shuffle_mask(Code, 0, 0));
    for (; i + 8 <= n; i += 8) store(d + 4 * i, _mm256_shuffle_epi8(load(s + 4 * i), pick));
  }
  convert_row_scalar<Code>(s + 4 * i, d + rule.bytes_per_pixel * i, n - i);
  _mm256_zeroupper();
}

}  // namespace

const RowConverterTable kAvx2RowConverters = {
    &convert_row_avx2<2>,  &convert_row_avx2<3>,  &convert_row_avx2<4>,  &convert_row_avx2<5>,
    &convert_row_avx2<6>,  &convert_row_avx2<7>,  &convert_row_avx2<8>,  &convert_row_avx2<9>,
    &convert_row_avx2<10>, &convert_row_avx2<11>, &convert_row_avx2<12>, &convert_row_avx2<13>};

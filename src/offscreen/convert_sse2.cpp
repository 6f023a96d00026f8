// SSE2 row converters, the floor of both builds: every format has one.
#include <emmintrin.h>
#include "offscreen/pixel_rule.h"

namespace {

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <int Bits>
inline __m128i shift_lanes(__m128i x) {
  if constexpr (Bits > 0) return _mm_slli_epi32(x, Bits);
  else if constexpr (Bits < 0) return _mm_srli_epi32(x, -Bits);
  else return x;
}

// Adds to `acc` the output bytes that sit `Shift` bytes away from their source.
template <uint32_t Code, int Shift>
inline __m128i byte_term(__m128i p, __m128i acc) {
  constexpr uint32_t mask = lane_byte_mask(Code, Shift);
  if constexpr (mask == 0) {
    return acc;
  } else {
    __m128i x = shift_lanes<8 * Shift>(p);
    if constexpr (mask != lane_shift_keeps(Shift)) x = _mm_and_si128(x, _mm_set1_epi32(int(mask)));
    return _mm_or_si128(acc, x);
  }
}

// Each lane rearranged into the bytes of one pixel of a 24- or 32-bit format
// (for 24-bit ones the top byte is left zero).
template <uint32_t Code>
inline __m128i arrange_bytes(__m128i p) {
  __m128i acc = _mm_setzero_si128();
  acc = byte_term<Code, -3>(p, acc);
  acc = byte_term<Code, -2>(p, acc);
  acc = byte_term<Code, -1>(p, acc);
  acc = byte_term<Code, 0>(p, acc);
  acc = byte_term<Code, 1>(p, acc);
  acc = byte_term<Code, 2>(p, acc);
  acc = byte_term<Code, 3>(p, acc);
  return acc;
}

template <Packing P, int Component>
inline __m128i field(__m128i p) {
  constexpr LaneField f = packing_field(P, Component);
  return _mm_and_si128(shift_lanes<f.shift>(p), _mm_set1_epi32(int(f.mask)));
}

// Four pixels to their 16-bit values, sign-extended in 32-bit lanes.
template <Packing P>
inline __m128i pack16_lanes(__m128i p) {
  __m128i v = _mm_or_si128(_mm_or_si128(field<P, 0>(p), field<P, 1>(p)), field<P, 2>(p));
  return _mm_srai_epi32(v, 16);
}

// Four lanes whose top bytes are zero to their low three bytes, packed into
// bytes 0 to 11; bytes 12 to 15 become zero.
inline __m128i pack_24(__m128i x) {
  const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
  const __m128i high = _mm_set_epi32(0x0000FFFF, int(0xFF000000), 0x0000FFFF, int(0xFF000000));
  // Within each 64-bit half: the second pixel's three bytes right after the first's.
  __m128i t = _mm_or_si128(_mm_and_si128(x, low), _mm_and_si128(_mm_srli_epi64(x, 8), high));
  // The upper half's six bytes right after the lower half's.
  return _mm_or_si128(_mm_move_epi64(t), _mm_slli_si128(_mm_srli_si128(t, 8), 6));
}

template <uint32_t Code>
void convert_row_sse2(const uint8_t* s, uint8_t* d, size_t n) {
  constexpr PixelFormatRule rule = pixel_format_rule(Code);
  size_t i = 0;
  if constexpr (rule.bytes_per_pixel == 2) {
    for (; i + 8 <= n; i += 8) {
      __m128i v = _mm_packs_epi32(pack16_lanes<rule.packing>(load(s + 4 * i)),
                                  pack16_lanes<rule.packing>(load(s + 4 * i + 16)));
      if constexpr (rule.high_byte_first) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      store(d + 2 * i, v);
    }
  } else if constexpr (rule.bytes_per_pixel == 3) {
    for (; i + 16 <= n; i += 16) {
      const uint8_t* p = s + 4 * i;
      __m128i r0 = pack_24(arrange_bytes<Code>(load(p)));
      __m128i r1 = pack_24(arrange_bytes<Code>(load(p + 16)));
      __m128i r2 = pack_24(arrange_bytes<Code>(load(p + 32)));
      __m128i r3 = pack_24(arrange_bytes<Code>(load(p + 48)));
      uint8_t* q = d + 3 * i;
      store(q, _mm_or_si128(r0, _mm_slli_si128(r1, 12)));
      store(q + 16, _mm_or_si128(_mm_srli_si128(r1, 4), _mm_slli_si128(r2, 8)));
      store(q + 32, _mm_or_si128(_mm_srli_si128(r2, 8), _mm_slli_si128(r3, 4)));
    }
  } else {
    for (; i + 4 <= n; i += 4) store(d + 4 * i, arrange_bytes<Code>(load(s + 4 * i)));
  }
  convert_row_scalar<Code>(s + 4 * i, d + rule.bytes_per_pixel * i, n - i);
}

}  // namespace

const RowConverterTable kSse2RowConverters = {
    &convert_row_sse2<2>,  &convert_row_sse2<3>,  &convert_row_sse2<4>,  &convert_row_sse2<5>,
    &convert_row_sse2<6>,  &convert_row_sse2<7>,  &convert_row_sse2<8>,  &convert_row_sse2<9>,
    &convert_row_sse2<10>, &convert_row_sse2<11>, &convert_row_sse2<12>, &convert_row_sse2<13>};

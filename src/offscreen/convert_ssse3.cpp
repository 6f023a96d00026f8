// SSSE3 row converters for the 24- and 32-bit formats: one pshufb per
// register does the whole byte rearrangement. Chosen at run time only.
#include <tmmintrin.h>
#include "offscreen/pixel_rule.h"

#define VL_SSSE3 __attribute__((target("ssse3")))

namespace {

// Chunk picks the 16 output bytes being built and Reg the source register feeding them. The ORs
// below rely on pshufb zeroing each byte whose mask byte has its top bit set.
template <uint32_t Code, int Chunk, int Reg>
VL_SSSE3 inline __m128i shuffled(__m128i p) {
  constexpr ShuffleMask m = shuffle_mask(Code, Chunk, Reg);
  const __m128i mask = _mm_setr_epi8(m.b[0], m.b[1], m.b[2], m.b[3], m.b[4], m.b[5], m.b[6], m.b[7],
                                     m.b[8], m.b[9], m.b[10], m.b[11], m.b[12], m.b[13], m.b[14],
                                     m.b[15]);
  return _mm_shuffle_epi8(p, mask);
}

VL_SSSE3 inline __m128i load(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
VL_SSSE3 inline void store(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <uint32_t Code>
VL_SSSE3 void convert_row_ssse3(const uint8_t* s, uint8_t* d, size_t n) {
  constexpr PixelFormatRule rule = pixel_format_rule(Code);
  size_t i = 0;
  if constexpr (rule.bytes_per_pixel == 3) {
    // 16 pixels make three 16-byte chunks; each chunk takes from two registers.
    for (; i + 16 <= n; i += 16) {
      const uint8_t* p = s + 4 * i;
      __m128i a = load(p), b = load(p + 16), c = load(p + 32), e = load(p + 48);
      uint8_t* q = d + 3 * i;
      // Chunk 0 holds output bytes 0-15: pixels 0-3 from a, then pixel 4 and the first byte of
      // pixel 5 from b. Pixel 5's other two bytes open chunk 1.
      store(q, _mm_or_si128(shuffled<Code, 0, 0>(a), shuffled<Code, 0, 1>(b)));
      store(q + 16, _mm_or_si128(shuffled<Code, 1, 1>(b), shuffled<Code, 1, 2>(c)));
      store(q + 32, _mm_or_si128(shuffled<Code, 2, 2>(c), shuffled<Code, 2, 3>(e)));
    }
  } else {
    // Four bytes per pixel in and out, so each register fills its own 16 output bytes, eight
    // pixels per step.
    for (; i + 8 <= n; i += 8) {
      store(d + 4 * i, shuffled<Code, 0, 0>(load(s + 4 * i)));
      store(d + 4 * i + 16, shuffled<Code, 1, 1>(load(s + 4 * i + 16)));
    }
  }
  // i counts pixels, so the leftovers start 4*i source bytes and bytes_per_pixel*i destination
  // bytes in. This covers rows shorter than one step.
  convert_row_scalar<Code>(s + 4 * i, d + rule.bytes_per_pixel * i, n - i);
}

}  // namespace

// Slot k holds format code k + 2, as in the other tables; null slots are codes given no SSSE3
// converter.
const RowConverterTable kSsse3RowConverters = {
    &convert_row_ssse3<2>, &convert_row_ssse3<3>, nullptr, nullptr,
    &convert_row_ssse3<6>, &convert_row_ssse3<7>, &convert_row_ssse3<8>, &convert_row_ssse3<9>,
    nullptr,               nullptr,               nullptr, nullptr};

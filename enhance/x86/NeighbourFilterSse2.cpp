#include <emmintrin.h>

#include "X86Kernels.h"

namespace torv::sse2 {
namespace {

__m128i Load(const void* at) { return _mm_loadu_si128(static_cast<const __m128i*>(at)); }
void Store(void* at, __m128i value) { _mm_storeu_si128(static_cast<__m128i*>(at), value); }

// Squared distances of four pixel pairs: blue and red, then green and the zero top
// byte, of the byte-wise differences as 16-bit halves squared and added.
__m128i Distance(__m128i a, __m128i b) {
    const __m128i difference = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
    const __m128i blueRed = _mm_and_si128(difference, _mm_set1_epi32(0x00FF00FF));
    const __m128i greenTop = _mm_srli_epi16(difference, 8);
    return _mm_add_epi32(_mm_madd_epi16(blueRed, blueRed), _mm_madd_epi16(greenTop, greenTop));
}

}  // namespace

void MeasurePairs(const Quad* row, const Quad* below, int ringWidth, const PairDistances& pairs) {
    // Whole vectors to ringWidth: the arrays have room for them, and the values past the
    // ring are never read.
    for (int x = 0; x < ringWidth; x += 4) {
        const __m128i here = Load(row + x);
        const __m128i right = Load(row + x + 1);
        const __m128i under = Load(below + x);
        const __m128i underRight = Load(below + x + 1);
        Store(pairs.right + x, Distance(here, right));
        Store(pairs.down + x, Distance(here, under));
        Store(pairs.downRight + x, Distance(here, underRight));
        Store(pairs.downLeft + x + 1, Distance(right, under));
    }
}

}  // namespace torv::sse2

#include <immintrin.h>

#include "Avx2Quads.h"
#include "X86Kernels.h"

namespace torv::avx2 {
namespace {

__m256i Load(const void* at) { return _mm256_loadu_si256(static_cast<const __m256i*>(at)); }
void Store(void* at, __m256i value) { _mm256_storeu_si256(static_cast<__m256i*>(at), value); }

// Blue and red, and green and the zero top byte, of each quad as two 16-bit halves.
__m256i BlueRed(__m256i quads) { return _mm256_and_si256(quads, _mm256_set1_epi32(0x00FF00FF)); }
__m256i GreenTop(__m256i quads) { return BlueRed(_mm256_srli_epi32(quads, 8)); }

__m256i Distance(__m256i a, __m256i b) {
    const __m256i difference = _mm256_or_si256(_mm256_subs_epu8(a, b), _mm256_subs_epu8(b, a));
    const __m256i blueRed = BlueRed(difference);
    const __m256i greenTop = _mm256_srli_epi16(difference, 8);
    return _mm256_add_epi32(_mm256_madd_epi16(blueRed, blueRed),
                            _mm256_madd_epi16(greenTop, greenTop));
}

}  // namespace

void MeasurePairs(const Quad* row, const Quad* below, int ringWidth, const PairDistances& pairs) {
    // Whole vectors to ringWidth: the arrays have room for them, and the values past the
    // ring are never read.
    for (int x = 0; x < ringWidth; x += 8) {
        const __m256i here = Load(row + x);
        const __m256i right = Load(row + x + 1);
        const __m256i under = Load(below + x);
        const __m256i underRight = Load(below + x + 1);
        Store(pairs.right + x, Distance(here, right));
        Store(pairs.down + x, Distance(here, under));
        Store(pairs.downRight + x, Distance(here, underRight));
        Store(pairs.downLeft + x + 1, Distance(right, under));
    }
}

// The plain kernel's rule, eight pixels at a time. The nearest neighbour is found from the
// last to the first, each one that is at least as near taking over, so that the first of
// equally near ones wins.
void FilterRow(const FilterRowInput& input, uint8_t* target) {
    const PairDistances& above = *input.above;
    const PairDistances& here = *input.here;
    int x = 0;
    for (; x + 8 <= input.width; x += 8) {
        const int c = x + 1;
        const __m256i neighbours[8] = {Load(input.up + c - 1),  Load(input.up + c),
                                       Load(input.up + c + 1),  Load(input.row + c - 1),
                                       Load(input.row + c + 1), Load(input.down + c - 1),
                                       Load(input.down + c),    Load(input.down + c + 1)};
        const __m256i distances[8] = {Load(above.downRight + c - 1), Load(above.down + c),
                                      Load(above.downLeft + c + 1),  Load(here.right + c - 1),
                                      Load(here.right + c),          Load(here.downLeft + c),
                                      Load(here.down + c),           Load(here.downRight + c)};
        __m256i nearestDistance = distances[7];
        __m256i candidate = neighbours[7];
        __m256i sumBlueRed = BlueRed(neighbours[7]);
        __m256i sumGreenTop = GreenTop(neighbours[7]);
        for (int k = 6; k >= 0; --k) {
            const __m256i farther = _mm256_cmpgt_epi32(distances[k], nearestDistance);
            nearestDistance = _mm256_min_epi32(nearestDistance, distances[k]);
            candidate = _mm256_blendv_epi8(neighbours[k], candidate, farther);
            sumBlueRed = _mm256_add_epi16(sumBlueRed, BlueRed(neighbours[k]));
            sumGreenTop = _mm256_add_epi16(sumGreenTop, GreenTop(neighbours[k]));
        }
        // d + (X - C)·(8(X + C) - 2S), each product of 16-bit halves.
        const __m256i centre = Load(input.row + c);
        const auto term = [](__m256i chosen, __m256i centreHalves, __m256i sum) {
            const __m256i weight =
                _mm256_sub_epi16(_mm256_slli_epi16(_mm256_add_epi16(chosen, centreHalves), 3),
                                 _mm256_add_epi16(sum, sum));
            return _mm256_madd_epi16(_mm256_sub_epi16(chosen, centreHalves), weight);
        };
        const __m256i change = _mm256_add_epi32(
            nearestDistance,
            _mm256_add_epi32(term(BlueRed(candidate), BlueRed(centre), sumBlueRed),
                             term(GreenTop(candidate), GreenTop(centre), sumGreenTop)));
        const __m256i better = _mm256_cmpgt_epi32(_mm256_setzero_si256(), change);
        StoreQuads(_mm256_blendv_epi8(centre, candidate, better), target + 3 * x);
    }
    plain::FilterPixels(input, x, input.width, target);
}

}  // namespace torv::avx2

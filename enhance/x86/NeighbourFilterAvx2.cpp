#include <immintrin.h>

#include <algorithm>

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

// The nearer of two neighbours in each lane, the earlier one on equal distances.
struct Nearest {
    __m256i distance;
    __m256i pixel;
};

[[gnu::always_inline]] inline Nearest Earlier(const Nearest& earlier, const Nearest& later) {
    const __m256i laterNearer = _mm256_cmpgt_epi32(earlier.distance, later.distance);
    return {_mm256_min_epi32(earlier.distance, later.distance),
            _mm256_blendv_epi8(earlier.pixel, later.pixel, laterNearer)};
}

// Per ring column from `first`, the blue and red, and the green, sums of the three rows,
// for the `count` columns rounded up to whole vectors.
void SumColumns(const FilterRowInput& input, int first, int count, Quad* blueRed, Quad* greenTop) {
    for (int i = 0; i < count; i += 8) {
        const __m256i up = Load(input.up + first + i);
        const __m256i row = Load(input.row + first + i);
        const __m256i down = Load(input.down + first + i);
        Store(blueRed + i,
              _mm256_add_epi16(_mm256_add_epi16(BlueRed(up), BlueRed(row)), BlueRed(down)));
        Store(greenTop + i,
              _mm256_add_epi16(_mm256_add_epi16(GreenTop(up), GreenTop(row)), GreenTop(down)));
    }
}

// The plain kernel's rule, eight pixels at a time, over stretches of the row whose column
// sums stay in a small buffer. The nearest neighbour is found by pairs, in a tree.
void FilterRow(const FilterRowInput& input, uint8_t* target) {
    constexpr int Stretch = 256;
    alignas(32) Quad blueRedSums[Stretch + 8];
    alignas(32) Quad greenTopSums[Stretch + 8];
    const DownDistances& above = *input.above;
    const DownDistances& below = *input.below;
    const int vectorWidth = input.width / 8 * 8;
    for (int start = 0; start < vectorWidth; start += Stretch) {
        const int end = std::min(start + Stretch, vectorWidth);
        // Ring columns start to end + 1 hold the windows of pixels start to end - 1.
        SumColumns(input, start, end - start + 2, blueRedSums, greenTopSums);
        for (int x = start; x < end; x += 8) {
            const int c = x + 1;  // ring column
            const int i = x - start;
            const __m256i neighbours[8] = {Load(input.up + c - 1),  Load(input.up + c),
                                           Load(input.up + c + 1),  Load(input.row + c - 1),
                                           Load(input.row + c + 1), Load(input.down + c - 1),
                                           Load(input.down + c),    Load(input.down + c + 1)};
            const __m256i centre = Load(input.row + c);
            const __m256i downLeft = Distance(centre, neighbours[5]);
            const __m256i down = Distance(centre, neighbours[6]);
            const __m256i downRight = Distance(centre, neighbours[7]);
            Store(below.downLeft + c, downLeft);
            Store(below.down + c, down);
            Store(below.downRight + c, downRight);
            const __m256i distances[8] = {Load(above.downRight + c - 1),
                                          Load(above.down + c),
                                          Load(above.downLeft + c + 1),
                                          Distance(centre, neighbours[3]),
                                          Distance(centre, neighbours[4]),
                                          downLeft,
                                          down,
                                          downRight};
            const auto Of = [&](int k) { return Nearest{distances[k], neighbours[k]}; };
            const Nearest nearest = Earlier(Earlier(Earlier(Of(0), Of(1)), Earlier(Of(2), Of(3))),
                                            Earlier(Earlier(Of(4), Of(5)), Earlier(Of(6), Of(7))));
            const __m256i nearestDistance = nearest.distance;
            const __m256i candidate = nearest.pixel;
            // d + (X - C)·(8(X + C) - 2S), each product of 16-bit halves, with S the
            // window's sum less C.
            const auto term = [i](__m256i chosen, __m256i middle, const Quad* sums) {
                const __m256i window = _mm256_add_epi16(
                    _mm256_add_epi16(Load(sums + i), Load(sums + i + 1)), Load(sums + i + 2));
                const __m256i twiceNeighbours =
                    _mm256_slli_epi16(_mm256_sub_epi16(window, middle), 1);
                const __m256i weight = _mm256_sub_epi16(
                    _mm256_slli_epi16(_mm256_add_epi16(chosen, middle), 3), twiceNeighbours);
                return _mm256_madd_epi16(_mm256_sub_epi16(chosen, middle), weight);
            };
            const __m256i change = _mm256_add_epi32(
                nearestDistance,
                _mm256_add_epi32(term(BlueRed(candidate), BlueRed(centre), blueRedSums),
                                 term(GreenTop(candidate), GreenTop(centre), greenTopSums)));
            const __m256i better = _mm256_cmpgt_epi32(_mm256_setzero_si256(), change);
            StoreQuads(_mm256_blendv_epi8(centre, candidate, better), target + 3 * x);
        }
    }
    plain::FilterPixels(input, vectorWidth, input.width, target);
}

}  // namespace torv::avx2

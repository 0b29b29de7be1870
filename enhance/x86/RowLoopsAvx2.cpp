#include <immintrin.h>

#include "Avx2Quads.h"
#include "RowLoops.h"
#include "X86Kernels.h"

namespace torv::avx2 {
namespace {

__m256i Load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// Byte i of a plus byte i of b, as 16-bit sums: the bytes of 16 columns of each half.
struct PairSums {
    __m256i low, high;
};

PairSums AddPair(const uint8_t* a, const uint8_t* b, int i) {
    const __m256i ones = _mm256_set1_epi8(1);
    const __m256i x = Load(a + i);
    const __m256i y = Load(b + i);
    return {_mm256_maddubs_epi16(_mm256_unpacklo_epi8(x, y), ones),
            _mm256_maddubs_epi16(_mm256_unpackhi_epi8(x, y), ones)};
}

PairSums Add(const PairSums& a, const PairSums& b) {
    return {_mm256_add_epi16(a.low, b.low), _mm256_add_epi16(a.high, b.high)};
}

// The sums shifted right and packed back into bytes, in their columns' order.
template <int Shift>
void StoreMean(const PairSums& sums, uint8_t* at) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                        _mm256_packus_epi16(_mm256_srli_epi16(sums.low, Shift),
                                            _mm256_srli_epi16(sums.high, Shift)));
}

}  // namespace

void AverageOf4(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int count,
                uint8_t* out) {
    int i = 0;
    for (; i + 32 <= count; i += 32) StoreMean<2>(Add(AddPair(a, b, i), AddPair(c, d, i)), out + i);
    AverageOf4Loop(a + i, b + i, c + i, d + i, count - i, out + i);
}

void AverageOf8(const uint8_t* const* rows, int count, uint8_t* out) {
    int i = 0;
    for (; i + 32 <= count; i += 32)
        StoreMean<3>(Add(Add(AddPair(rows[0], rows[1], i), AddPair(rows[2], rows[3], i)),
                         Add(AddPair(rows[4], rows[5], i), AddPair(rows[6], rows[7], i))),
                     out + i);
    const uint8_t* const rest[8] = {rows[0] + i, rows[1] + i, rows[2] + i, rows[3] + i,
                                    rows[4] + i, rows[5] + i, rows[6] + i, rows[7] + i};
    AverageOf8Loop(rest, count - i, out + i);
}

void Interleave(const Quad* even, const Quad* odd, int count, Quad* target) {
    InterleaveLoop(even, odd, count, target);
}

void ToQuads(const uint8_t* bgr, int count, Quad* quads) {
    int x = 0;
    for (; x + 8 <= count; x += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(quads + x), LoadQuads(bgr + 3 * x));
    plain::ToQuads(bgr + 3 * x, count - x, quads + x);
}

}  // namespace torv::avx2

// SSE2 kernels: the transform works on whole rows of eight 16-bit lanes, with the
// saturating adds, high-half products and shifts the format was made for.
#include <emmintrin.h>

#include "StreamFormat.h"
#include "TransformConstants.h"
#include "X86Kernels.h"

namespace vindel {
namespace {

using Row = __m128i;

// Unaligned load of eight 16-bit values; Put is the matching unaligned store.
Row Load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const Row*>(p)); }
void Put(int16_t* p, Row v) { _mm_storeu_si128(reinterpret_cast<Row*>(p), v); }
Row Splat(int16_t k) { return _mm_set1_epi16(k); }
// Add and Sub saturate, so a result past the int16 range sticks at -32768 or 32767 instead of
// wrapping.
Row Add(Row a, Row b) { return _mm_adds_epi16(a, b); }
Row Sub(Row a, Row b) { return _mm_subs_epi16(a, b); }
// Keeps the upper 16 bits of each 32-bit signed product, that is (a * k) >> 16: for a = 1000 and k
// = 16384 the product 16384000 gives 250.
Row Hi(Row a, int16_t k) { return _mm_mulhi_epi16(a, Splat(k)); }
template <int N>
Row Shl(Row a) {
    return _mm_slli_epi16(a, N);
}
template <int N>
Row Shr(Row a) {
    // Arithmetic shift, so negative lanes round toward minus infinity: -3 >> 1 is -2.
    return _mm_srai_epi16(a, N);
}

// The even and odd parts of one pass for each of the eight outputs, which Combine folds together.
struct Halves {
    Row e[4];
    Row o[4];
};

// Outputs k and 7 - k come from the same pair e[k], o[k] for k from 0 to 3. For k from 0 to 2 the
// sum goes to k and the difference to 7 - k. For k = 3 the difference goes to 3 and the sum to 4.
void Combine(const Halves& h, Row out[8]) {
    out[0] = Add(h.e[0], h.o[0]);
    out[1] = Add(h.e[1], h.o[1]);
    out[2] = Add(h.e[2], h.o[2]);
    out[3] = Sub(h.e[3], h.o[3]);
    out[4] = Add(h.e[3], h.o[3]);
    out[5] = Sub(h.e[2], h.o[2]);
    out[6] = Sub(h.e[1], h.o[1]);
    out[7] = Sub(h.e[0], h.o[0]);
}

// The first pass over all eight columns at once by the formula for columns 0-3; the
// lanes of columns 4-7 are computed too and then dropped.
Halves FirstPassLeft(const Row p[8]) {
    Halves h;
    const Row a = Shr<1>(p[6]);
    const Row s26 = Sub(p[2], a);
    const Row t26 = Add(p[2], a);
    const Row f = Sub(Hi(s26, C4), Shr<2>(t26));
    const Row h0 = Shr<1>(Add(p[0], p[4]));
    const Row h1 = Shr<2>(Sub(p[0], p[4]));
    h.e[0] = Add(h0, Shr<1>(t26));
    h.e[3] = Sub(h0, Shr<1>(t26));
    h.e[1] = Shl<1>(Add(f, h1));
    h.e[2] = Shl<1>(Sub(h1, f));

    const Row d53 = Sub(p[5], p[3]);
    const Row a53 = Shr<1>(Add(p[5], p[3]));
    const Row q = Shr<2>(p[7]);
    const Row s17 = Add(p[1], q);
    const Row d17 = Sub(p[1], q);
    const Row a17 = Shr<1>(s17);
    const Row m = Hi(Sub(Shr<1>(d53), Shr<1>(d17)), K3);
    h.o[0] = Add(a17, a53);
    h.o[1] = Sub(Shl<1>(Sub(Hi(d17, K2), m)), h.o[0]);
    h.o[2] = Sub(Shl<2>(Hi(Sub(a17, a53), C4)), h.o[1]);
    h.o[3] = Add(Shl<1>(Sub(m, Shl<1>(Hi(d53, K1)))), h.o[2]);
    return h;
}

// The same by the formula for columns 4-7, with their row-7 biases.
Halves FirstPassRight(const Row p[8]) {
    // Only lanes 4-7 get a bias, so lanes 0-3, which JoinHalves drops, see none.
    const Row bias =
        _mm_setr_epi16(0, 0, 0, 0, ColumnBias[0], ColumnBias[1], ColumnBias[2], ColumnBias[3]);
    Halves h;
    const Row b = Shl<1>(p[2]);
    const Row s26 = Sub(b, p[6]);
    const Row t26 = Add(b, p[6]);
    const Row f = Sub(Hi(s26, C4), Shr<2>(t26));
    const Row s04 = Add(p[0], p[4]);
    const Row h1 = Shr<1>(Sub(p[0], p[4]));
    h.e[0] = Shr<1>(Add(s04, Shr<1>(t26)));
    h.e[3] = Shr<1>(Sub(s04, Shr<1>(t26)));
    h.e[1] = Add(h1, f);
    h.e[2] = Sub(h1, f);

    const Row b3 = Shl<1>(p[3]);
    const Row d53 = Sub(p[5], b3);
    const Row a53 = Shr<1>(Add(p[5], b3));
    // A plain wrapping add, not a saturating one, unlike every other sum in this pass.
    const Row q = Shr<2>(_mm_add_epi16(p[7], bias));
    const Row s17 = Add(p[1], q);
    const Row d17 = Sub(p[1], q);
    const Row m = Hi(Sub(Shr<1>(d53), d17), K3);
    h.o[0] = Shr<1>(Add(s17, a53));
    h.o[1] = Sub(Sub(Hi(Shl<1>(d17), K2), m), h.o[0]);
    h.o[2] = Sub(Shl<1>(Hi(Sub(s17, a53), C4)), h.o[1]);
    h.o[3] = Add(Sub(m, Shl<1>(Hi(d53, K1))), h.o[2]);
    return h;
}

// After the transpose, each lane is one column of the block and all lanes use the same formula, so
// this pass needs no halves.
Halves SecondPass(const Row z[8]) {
    Halves h;
    const Row s26 = Add(z[2], z[6]);
    const Row f = Sub(Shl<2>(Hi(Sub(z[2], z[6]), C4)), s26);
    const Row s04 = Add(z[0], z[4]);
    const Row d04 = Sub(z[0], z[4]);
    h.e[0] = Add(s04, s26);
    h.e[3] = Sub(s04, s26);
    h.e[1] = Add(d04, f);
    h.e[2] = Sub(d04, f);

    const Row d53 = Sub(z[5], z[3]);
    const Row s53 = Add(z[5], z[3]);
    const Row s17 = Add(z[1], z[7]);
    const Row d17 = Sub(z[1], z[7]);
    const Row m = Hi(Sub(d53, d17), K3);
    h.o[0] = Add(s17, s53);
    h.o[1] = Sub(Shl<1>(Sub(Shl<1>(Hi(d17, K2)), m)), h.o[0]);
    h.o[2] = Sub(Shl<2>(Hi(Sub(s17, s53), C4)), h.o[1]);
    h.o[3] = Add(Shl<1>(Sub(m, Shl<2>(Hi(d53, K1)))), h.o[2]);
    return h;
}

// Lanes 0-3 from left, lanes 4-7 from right.
Row JoinHalves(Row left, Row right) {
    // _mm_move_sd replaces the low 64 bits of right (lanes 0-3) with those of left and keeps the
    // high 64 bits of right.
    return _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(right), _mm_castsi128_pd(left)));
}

// Interleaves 16-bit, then 32-bit, then 64-bit units, so that lane k of r[c] ends up holding what
// lane c of r[k] held.
void Transpose(Row r[8]) {
    const Row a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
    const Row a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
    const Row a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
    const Row a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
    const Row b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const Row b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const Row b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const Row b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    r[0] = _mm_unpacklo_epi64(b0, b4), r[1] = _mm_unpackhi_epi64(b0, b4);
    r[2] = _mm_unpacklo_epi64(b1, b5), r[3] = _mm_unpackhi_epi64(b1, b5);
    r[4] = _mm_unpacklo_epi64(b2, b6), r[5] = _mm_unpackhi_epi64(b2, b6);
    r[6] = _mm_unpacklo_epi64(b3, b7), r[7] = _mm_unpackhi_epi64(b3, b7);
}

void DequantiseBlockSse2(CoefficientBlock& workBlock, const CoefficientBlock& coefficients,
                         const CoefficientBlock& multipliers) {
    // Each product keeps only its low 16 bits, so one beyond the int16 range wraps.
    for (int i = 0; i < 64; i += 8)
        Put(&workBlock[i], _mm_mullo_epi16(Load(&coefficients[i]), Load(&multipliers[i])));
}

void InverseTransformBlockSse2(CoefficientBlock& workBlock) {
    Row p[8];
    // Prescaling keeps the upper half of each product with the table entry at the same place, (x *
    // t) >> 16 per lane.
    for (int r = 0; r < 8; ++r)
        p[r] = _mm_mulhi_epi16(Load(&workBlock[8 * r]), Load(&PrescaleTable[8 * r]));
    const Halves left = FirstPassLeft(p);
    const Halves right = FirstPassRight(p);
    Halves joined;
    for (int i = 0; i < 4; ++i) {
        joined.e[i] = JoinHalves(left.e[i], right.e[i]);
        joined.o[i] = JoinHalves(left.o[i], right.o[i]);
    }
    Row z[8];  // z[k], lane c
    Combine(joined, z);
    Transpose(z);  // z[c], lane k
    Row r[8];
    // The second pass runs on the transposed rows, so r[j] is the j-th row of results.
    Combine(SecondPass(z), r);
    // The final arithmetic shift by four divides each result by 16, rounding toward minus
    // infinity.
    for (int j = 0; j < 8; ++j) Put(&workBlock[8 * j], Shr<4>(r[j]));
}

// Two rows of results as stored samples, each row's lanes in reverse order: the
// first result of a row is its rightmost sample.
Row StoredRows(Row upper, Row lower) {
    // Each row gets a saturating level shift and is clamped to [StoredMinimum, StoredMaximum]. The
    // two 0x1B shuffles reverse the lanes within each 64-bit half, and 0x4E swaps the halves,
    // which together reverse all eight lanes.
    const Row minimum = Splat(StoredMinimum), maximum = Splat(StoredMaximum);
    Row rows[2] = {upper, lower};
    for (Row& row : rows) {
        row =
            _mm_min_epi16(_mm_max_epi16(_mm_adds_epi16(row, Splat(LevelShift)), minimum), maximum);
        row = _mm_shufflehi_epi16(_mm_shufflelo_epi16(row, 0x1B), 0x1B);
        row = _mm_shuffle_epi32(row, 0x4E);
    }
    // Packs to unsigned bytes with saturation to 0-255: upper in bytes 0-7, lower in bytes 8-15.
    return _mm_packus_epi16(rows[0], rows[1]);
}

void StoreBlockSse2(PlaneBuffer& plane, const CoefficientBlock& workBlock, int16_t blockNumber,
                    std::span<const int32_t> blockPositions) {
    // blockNumber indexes blockPositions to find the block's base offset in the plane.
    uint8_t* corner = plane.pixels.data() + blockPositions[blockNumber];
    // Entry 8y + 7 of the offsets is the leftmost sample of row y.
    for (int y = 0; y < 8; y += 2) {
        const Row samples = StoredRows(Load(&workBlock[8 * y]), Load(&workBlock[8 * y + 8]));
        // Because the lanes are reversed, byte 0 is the leftmost sample. This store writes row y's
        // eight bytes from that sample on.
        _mm_storel_epi64(reinterpret_cast<Row*>(corner + plane.blockOffsets[8 * y + 7]), samples);
        // The high eight bytes of the packed result are row y + 1.
        _mm_storel_epi64(reinterpret_cast<Row*>(corner + plane.blockOffsets[8 * y + 15]),
                         _mm_unpackhi_epi64(samples, samples));
    }
}

}  // namespace

// Overwrites five entries of the kernel table with their SSE2 versions and leaves the other
// entries as they are.
void AddSse2Kernels(DecoderKernels& kernels) {
    kernels.frameStream = FrameStreamSse2;
    kernels.dequantiseBlock = DequantiseBlockSse2;
    kernels.inverseTransformBlock = InverseTransformBlockSse2;
    kernels.storeBlock = StoreBlockSse2;
    kernels.convertColour = ConvertColourSse2;
}

}  // namespace vindel

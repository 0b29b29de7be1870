// Framing with AVX2: sixty-four received bytes at a time become bit masks (zero bytes,
// markers and their kinds), the masks say which bytes the framed stream keeps, and a
// byte shuffle per eight bytes packs the kept ones together. The framed stream keeps
// the last zero of a run as the 0 before a marker, so every kept byte is a received
// one. Whatever the masks do not settle (the start and end markers, long zero runs,
// the last bytes) goes through the plain loop.
#include <immintrin.h>

#include <array>

#include "Framing.h"
#include "X86Kernels.h"

namespace vindel {
namespace {

constexpr int32_t Chunk = 64;

// Entry m: the byte shuffle that moves the bytes of an 8-byte group whose bits are set
// in m to its front, in order.
constexpr std::array<uint64_t, 256> MakePackTable() {
    std::array<uint64_t, 256> table{};
    for (int m = 0; m < 256; ++m) {
        int kept = 0;
        for (int byte = 0; byte < 8; ++byte)
            if (m & (1 << byte)) table[m] |= uint64_t(byte) << (8 * kept++);
    }
    return table;
}

constexpr std::array<uint64_t, 256> PackTable = MakePackTable();

// The plain loop from k on, where the byte before k is not 0.
MarkerCounts FinishPlainly(const uint8_t* compressed, int32_t k, int32_t length, Framer& framer) {
    for (; k < length; ++k) {
        for (; k < length && compressed[k] != 0; ++k) framer.Append(compressed[k]);
        while (k < length && compressed[k] == 0) ++k;
        if (k == length || !framer.Marker(compressed, k)) break;
    }
    return framer.Finish();
}

}  // namespace
}  // namespace vindel

#include "Avx2Begin.h"

namespace vindel {
namespace {

struct ChunkMasks {
    uint64_t zero, atLeast64, atLeast128, escape;
};

uint64_t Bits(__m256i low, __m256i high) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

__m256i Load(const uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

uint64_t ZeroBits(const uint8_t* bytes) {
    const __m256i zero = _mm256_setzero_si256();
    return Bits(_mm256_cmpeq_epi8(Load(bytes), zero), _mm256_cmpeq_epi8(Load(bytes + 32), zero));
}

ChunkMasks MasksOf(const uint8_t* bytes) {
    const __m256i low = Load(bytes), high = Load(bytes + 32);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i topBits = _mm256_set1_epi8(static_cast<char>(0xC0));
    const __m256i escape = _mm256_set1_epi8(static_cast<char>(EscapeMarker));
    return {Bits(_mm256_cmpeq_epi8(low, zero), _mm256_cmpeq_epi8(high, zero)),
            ~Bits(_mm256_cmpeq_epi8(_mm256_and_si256(low, topBits), zero),
                  _mm256_cmpeq_epi8(_mm256_and_si256(high, topBits), zero)),
            Bits(low, high), Bits(_mm256_cmpeq_epi8(low, escape), _mm256_cmpeq_epi8(high, escape))};
}

// Writes the bytes of the chunk whose bits are set in keep to out, packed; returns
// how many. Each group stores eight bytes: the framed stream's buffer has room.
int32_t Pack(const uint8_t* bytes, uint64_t keep, uint8_t* out) {
    uint8_t* start = out;
    for (int group = 0; group < Chunk / 8; ++group) {
        const auto mask = static_cast<uint8_t>(keep >> (8 * group));
        const __m128i group8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * group));
        const __m128i shuffle = _mm_cvtsi64_si128(static_cast<int64_t>(PackTable[mask]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group8, shuffle));
        out += _mm_popcnt_u32(mask);
    }
    return static_cast<int32_t>(out - start);
}

}  // namespace

MarkerCounts FrameStreamAvx2(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    // As in the SSE2 loop: only a stream shorter than the buffer may be written eight
    // bytes at a time.
    if (length <= 0 || static_cast<size_t>(length) >= StreamCapacity(context))
        return FrameStream(compressed, length, context);
    Framer framer(context);
    // Up to the start marker, and far enough for the escape test to look eight bytes back.
    int32_t k = 0;
    for (; k < length; ++k) {
        for (; k < length && compressed[k] != 0; ++k) framer.Append(compressed[k]);
        while (k < length && compressed[k] == 0) ++k;
        if (k == length || !framer.Marker(compressed, k)) return framer.Finish();
        if (framer.Started() && k >= EscapeLookBack) break;
    }
    ++k;
    // From here the byte before k is never 0, so no marker starts a chunk.
    while (k + Chunk <= length) {
        const ChunkMasks m = MasksOf(compressed + k);
        const uint64_t marker = ~m.zero & (m.zero << 1);
        // A zero run at the end of the chunk waits for its marker in the next one.
        const int32_t trailingZeros = ~m.zero == 0 ? Chunk : __builtin_clzll(~m.zero);
        if ((marker & ~m.atLeast64) != 0 || trailingZeros == Chunk) break;  // start, end, long run
        const uint64_t settled = trailingZeros == 0 ? ~0ull : ~0ull >> trailingZeros;
        const uint64_t kept = marker & m.atLeast64 & ~m.escape;
        // Escapes are rare: the bytes eight back are looked at only for a chunk with one.
        const uint64_t escapes = marker & m.escape;
        const uint64_t keptEscape =
            escapes == 0 ? 0 : escapes & ZeroBits(compressed + k - EscapeLookBack);
        const uint64_t data = ~m.zero & ~marker;
        const uint64_t keep = (data | kept | ((kept | keptEscape) >> 1)) & settled;
        framer.Count({.macroblockMarkers = _mm_popcnt_u64(kept & ~m.atLeast128),
                      .blockMarkers = _mm_popcnt_u64(kept & m.atLeast128)});
        framer.Advance(Pack(compressed + k, keep, framer.End()));
        k += Chunk - trailingZeros;
    }
    return FinishPlainly(compressed, k, length, framer);
}

}  // namespace vindel

#include "TargetRegionEnd.h"

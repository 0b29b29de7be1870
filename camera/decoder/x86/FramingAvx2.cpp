// Framing with AVX2: the chunk masks come from byte comparisons, and a byte shuffle per
// eight bytes packs the kept ones together.
#include <immintrin.h>

#include <array>

#include "ChunkFraming.h"
#include "DecoderKernelsX86.h"

namespace vindel {
namespace {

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

uint64_t Bits(__m256i low, __m256i high) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
           uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

__m256i Load(const uint8_t* bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

struct Avx2Chunks {
    static uint64_t ZeroBits(const uint8_t* bytes) {
        const __m256i zero = _mm256_setzero_si256();
        return Bits(_mm256_cmpeq_epi8(Load(bytes), zero),
                    _mm256_cmpeq_epi8(Load(bytes + 32), zero));
    }

    static ChunkMasks MasksOf(const uint8_t* bytes) {
        const __m256i low = Load(bytes), high = Load(bytes + 32);
        const __m256i zero = _mm256_setzero_si256();
        const __m256i topBits = _mm256_set1_epi8(static_cast<char>(0xC0));
        const __m256i escape = _mm256_set1_epi8(static_cast<char>(EscapeMarker));
        return {Bits(_mm256_cmpeq_epi8(low, zero), _mm256_cmpeq_epi8(high, zero)),
                ~Bits(_mm256_cmpeq_epi8(_mm256_and_si256(low, topBits), zero),
                      _mm256_cmpeq_epi8(_mm256_and_si256(high, topBits), zero)),
                Bits(low, high),
                Bits(_mm256_cmpeq_epi8(low, escape), _mm256_cmpeq_epi8(high, escape))};
    }

    // Writes the bytes of the chunk whose bits are set in keep to out, packed; returns
    // how many. Each group stores eight bytes: the framed stream's buffer has room.
    static int32_t Pack(const uint8_t* bytes, uint64_t keep, uint8_t* out) {
        uint8_t* start = out;
        for (int group = 0; group < Chunk / 8; ++group) {
            const auto mask = static_cast<uint8_t>(keep >> (8 * group));
            const __m128i group8 =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * group));
            const __m128i shuffle = _mm_cvtsi64_si128(static_cast<int64_t>(PackTable[mask]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(group8, shuffle));
            out += _mm_popcnt_u32(mask);
        }
        return static_cast<int32_t>(out - start);
    }
};

}  // namespace

namespace avx2 {

MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    return FrameInChunks<Avx2Chunks>(compressed, length, context);
}

}  // namespace avx2
}  // namespace vindel

// Framing with AVX-512: comparisons give the chunk masks directly, and one VBMI2 byte
// compress packs the kept bytes of the whole chunk.
#include <immintrin.h>

#include "ChunkFraming.h"
#include "DecoderKernelsX86.h"

namespace vindel {
namespace {

struct Avx512Chunks {
    static uint64_t ZeroBits(const uint8_t* bytes) {
        const __m512i chunk = _mm512_loadu_si512(bytes);
        return _mm512_testn_epi8_mask(chunk, chunk);
    }

    static ChunkMasks MasksOf(const uint8_t* bytes) {
        const __m512i chunk = _mm512_loadu_si512(bytes);
        return {_mm512_testn_epi8_mask(chunk, chunk),
                _mm512_test_epi8_mask(chunk, _mm512_set1_epi8(static_cast<char>(0xC0))),
                _mm512_movepi8_mask(chunk),
                _mm512_cmpeq_epi8_mask(chunk, _mm512_set1_epi8(static_cast<char>(EscapeMarker)))};
    }

    // Stores all 64 bytes: the framed stream's buffer has room.
    static int32_t Pack(const uint8_t* bytes, uint64_t keep, uint8_t* out) {
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, _mm512_loadu_si512(bytes)));
        return static_cast<int32_t>(__builtin_popcountll(keep));
    }
};

}  // namespace

namespace avx512 {

MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    return FrameInChunks<Avx512Chunks>(compressed, length, context);
}

}  // namespace avx512
}  // namespace vindel

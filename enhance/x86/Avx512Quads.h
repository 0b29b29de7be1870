// Moving 16 blue-green-red pixels between their 48 bytes and 16 quads (AVX-512 sources
// only): one byte permute each way, with masks that keep to the 48 bytes.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace torv::avx512 {

constexpr __mmask64 PixelBytes = 0x0000FFFFFFFFFFFFull;  // 16 pixels of 3 bytes

// The blue, green and red bytes of each quad; its top byte is zero.
constexpr __mmask64 QuadColourBytes = 0x7777777777777777ull;

inline __m512i LoadQuads(const uint8_t* bgr) {
    const __m512i spread = _mm512_set_epi8(
        0, 47, 46, 45, 0, 44, 43, 42, 0, 41, 40, 39, 0, 38, 37, 36, 0, 35, 34, 33, 0, 32, 31, 30, 0,
        29, 28, 27, 0, 26, 25, 24, 0, 23, 22, 21, 0, 20, 19, 18, 0, 17, 16, 15, 0, 14, 13, 12, 0,
        11, 10, 9, 0, 8, 7, 6, 0, 5, 4, 3, 0, 2, 1, 0);
    return _mm512_maskz_permutexvar_epi8(QuadColourBytes, spread,
                                         _mm512_maskz_loadu_epi8(PixelBytes, bgr));
}

inline void StoreQuads(__m512i quads, uint8_t* bgr) {
    const __m512i pack = _mm512_set_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 62, 61, 60,
                                         58, 57, 56, 54, 53, 52, 50, 49, 48, 46, 45, 44, 42, 41, 40,
                                         38, 37, 36, 34, 33, 32, 30, 29, 28, 26, 25, 24, 22, 21, 20,
                                         18, 17, 16, 14, 13, 12, 10, 9, 8, 6, 5, 4, 2, 1, 0);
    _mm512_mask_storeu_epi8(bgr, PixelBytes,
                            _mm512_maskz_permutexvar_epi8(PixelBytes, pack, quads));
}

}  // namespace torv::avx512

#include "EnhanceKernels.h"

#if defined(__x86_64__)
#include "X86Kernels.h"
#endif

namespace torv {
namespace {

constexpr EnhanceKernels Plain = {plain::ToneLevels, plain::MapBytes,  plain::BoostSaturation,
                                  plain::FilterRow,  plain::ToQuads,   plain::AverageOf4,
                                  plain::AverageOf8, plain::Interleave};

#if defined(__x86_64__)
// SSE2 is the baseline of every x86-64 build, so the compiler already vectorises the plain
// row loops with it.
constexpr EnhanceKernels Sse2 = {plain::ToneLevels, plain::MapBytes,  plain::BoostSaturation,
                                 sse2::FilterRow,   plain::ToQuads,   plain::AverageOf4,
                                 plain::AverageOf8, plain::Interleave};
constexpr EnhanceKernels Avx2 = {avx2::ToneLevels, avx2::MapBytes,  avx2::BoostSaturation,
                                 avx2::FilterRow,  avx2::ToQuads,   avx2::AverageOf4,
                                 avx2::AverageOf8, avx2::Interleave};
constexpr EnhanceKernels Avx512 = {avx512::ToneLevels, avx512::MapBytes,  avx512::BoostSaturation,
                                   avx512::FilterRow,  avx512::ToQuads,   avx512::AverageOf4,
                                   avx512::AverageOf8, avx512::Interleave};
#endif

}  // namespace

const EnhanceKernels& EnhanceKernelsFor(SimdSet set) {
#if defined(__x86_64__)
    if (set == SimdSet::Avx512) return Avx512;
    if (set == SimdSet::Avx2) return Avx2;
    if (set == SimdSet::Sse2) return Sse2;
#endif
    (void)set;
    return Plain;
}

const EnhanceKernels& ActiveEnhanceKernels() {
    static const EnhanceKernels& active = EnhanceKernelsFor(ActiveSimdSet());
    return active;
}

}  // namespace torv

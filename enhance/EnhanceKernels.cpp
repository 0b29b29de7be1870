#include "EnhanceKernels.h"

#if defined(__x86_64__)
#include "X86Kernels.h"
#endif

namespace torv {
namespace {

constexpr EnhanceKernels Plain = {plain::BoostSaturation, plain::MeasurePairs, plain::FilterRow};

#if defined(__x86_64__)
constexpr EnhanceKernels Sse2 = {plain::BoostSaturation, sse2::MeasurePairs, plain::FilterRow};
constexpr EnhanceKernels Avx2 = {avx2::BoostSaturation, avx2::MeasurePairs, avx2::FilterRow};
#endif

}  // namespace

const EnhanceKernels& EnhanceKernelsFor(SimdSet set) {
#if defined(__x86_64__)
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

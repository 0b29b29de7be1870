/*
 * Builds one table of kernel pointers per instruction set and hands callers one of them. On x86-64
 * the SSE2 table takes only the neighbour filter from sse2 and every other entry from the plain
 * kernels, while the AVX2 and AVX-512 tables use their own kernels throughout.
 * ActiveEnhanceKernels settles on a table at its first call.
 */
#include "EnhanceKernels.h"

#if defined(__x86_64__)
#include "x86/EnhanceKernelsX86.h"
#endif

namespace torv {
namespace {

constexpr EnhanceKernels Plain = {
    .toneLevels = plain::ToneLevels,
    .mapBytes = plain::MapBytes,
    .boostSaturation = plain::BoostSaturation,
    .filterRow = plain::FilterRow,
    .toQuads = plain::ToQuads,
    .averageOf4 = plain::AverageOf4,
    .averageOf8 = plain::AverageOf8,
    .interleave = plain::Interleave,
};

#if defined(__x86_64__)
// SSE2 is the baseline of every x86-64 build, so the compiler already vectorises the plain
// row loops with it.
constexpr EnhanceKernels Sse2 = {
    .toneLevels = plain::ToneLevels,
    .mapBytes = plain::MapBytes,
    .boostSaturation = plain::BoostSaturation,
    .filterRow = sse2::FilterRow,
    .toQuads = plain::ToQuads,
    .averageOf4 = plain::AverageOf4,
    .averageOf8 = plain::AverageOf8,
    .interleave = plain::Interleave,
};
constexpr EnhanceKernels Avx2 = {
    .toneLevels = avx2::ToneLevels,
    .mapBytes = avx2::MapBytes,
    .boostSaturation = avx2::BoostSaturation,
    .filterRow = avx2::FilterRow,
    .toQuads = avx2::ToQuads,
    .averageOf4 = avx2::AverageOf4,
    .averageOf8 = avx2::AverageOf8,
    .interleave = avx2::Interleave,
};
constexpr EnhanceKernels Avx512 = {
    .toneLevels = avx512::ToneLevels,
    .mapBytes = avx512::MapBytes,
    .boostSaturation = avx512::BoostSaturation,
    .filterRow = avx512::FilterRow,
    .toQuads = avx512::ToQuads,
    .averageOf4 = avx512::AverageOf4,
    .averageOf8 = avx512::AverageOf8,
    .interleave = avx512::Interleave,
};
constexpr KernelTables<EnhanceKernels> Tables = {&Plain, &Sse2, &Avx2, &Avx512};
#else
// Without x86-64 every set gets the plain kernels.
constexpr KernelTables<EnhanceKernels> Tables = {&Plain, &Plain, &Plain, &Plain};
#endif

}  // namespace

const EnhanceKernels& EnhanceKernelsFor(SimdSet set) { return TableOfSet(set, Tables); }

const EnhanceKernels& ActiveEnhanceKernels() {
    // A function-local static, so the processor's set is asked for on the first call only, even
    // with several threads calling at once, and every later call returns that same table.
    static const EnhanceKernels& active = EnhanceKernelsFor(ActiveSimdSet());
    return active;
}

}  // namespace torv

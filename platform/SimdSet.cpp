#include "SimdSet.h"

#include <cstdlib>

namespace torv {
namespace {

SimdSet BestSupportedSet() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    // The wider kernels also rely on the operating system saving the wide and mask
    // registers, which __builtin_cpu_supports checks along with the instruction set
    // itself. AVX2 kernels count bits with POPCNT, which every AVX2 processor has.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("popcnt"))
        return SimdSet::Sse2;  // part of every x86-64 processor
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
        __builtin_cpu_supports("avx512vnni"))
        return SimdSet::Avx512;
    return SimdSet::Avx2;
#else
    return SimdSet::None;
#endif
}

}  // namespace

std::string_view SimdSetName(SimdSet set) {
    switch (set) {
        case SimdSet::Sse2:
            return "sse2";
        case SimdSet::Avx2:
            return "avx2";
        case SimdSet::Avx512:
            return "avx512";
        case SimdSet::None:
            break;
    }
    return "none";
}

SimdSet RequestedSimdSet(const char* value, SimdSet best) {
    if (value == nullptr) return best;
    for (SimdSet set : {SimdSet::None, SimdSet::Sse2, SimdSet::Avx2, SimdSet::Avx512}) {
        if (SimdSetName(set) == value) return set < best ? set : best;
    }
    return best;
}

SimdSet ActiveSimdSet() {
    static const SimdSet active = RequestedSimdSet(std::getenv("TORV_SIMD"), BestSupportedSet());
    return active;
}

std::vector<SimdSet> AvailableSimdSets() {
    std::vector<SimdSet> sets;
    for (SimdSet set : {SimdSet::None, SimdSet::Sse2, SimdSet::Avx2, SimdSet::Avx512}) {
        if (set <= BestSupportedSet()) sets.push_back(set);
    }
    return sets;
}

}  // namespace torv

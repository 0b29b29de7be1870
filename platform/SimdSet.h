#pragma once

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace torv {

// The vector instruction sets the hot kernels come in. Each set is a superset of the one
// before, so "at most this set" is a plain comparison.
enum class SimdSet { None, Sse2, Avx2, Avx512 };

// What a set is: the name TORV_SIMD takes, and the processor features its kernels may use,
// as the compilers' target attribute and -m options name them. The processor check asks
// for each of them, and the build compiles each set's kernel sources (named stage first,
// then set, as FramingAvx2.cpp) for exactly them, reading them from the lines below.
struct SimdSetDescription {
    SimdSet set;
    std::string_view name;
    std::string_view features;  // comma-separated
};

// In the order of SimdSet. The AVX2 kernels count bits with POPCNT, which every AVX2
// processor has.
inline constexpr std::array<SimdSetDescription, 4> SimdSets = {{
    {SimdSet::None, "none", ""},
    {SimdSet::Sse2, "sse2", "sse2"},
    {SimdSet::Avx2, "avx2", "avx2,popcnt"},
    {SimdSet::Avx512, "avx512",
     "avx2,popcnt,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi,avx512vbmi2,avx512vnni"},
}};

// The set kernel tables are filled from: the best one this build and processor run,
// lowered (never raised) by TORV_SIMD=none|sse2|avx2|avx512. Decided once per process.
SimdSet ActiveSimdSet();

// Every set this build and processor run, None first: what parity tests compare.
std::vector<SimdSet> AvailableSimdSets();

// "none", "sse2", "avx2", "avx512": the names TORV_SIMD takes.
std::string_view SimdSetName(SimdSet set);

// The set a TORV_SIMD value asks for; best when the value is absent or unknown.
SimdSet RequestedSimdSet(const char* value, SimdSet best);

// The features of a set that the processor check cannot ask for: it counts them as
// missing, so a set that has any never runs.
std::vector<std::string_view> UncheckedFeatures(const SimdSetDescription& description);

// One kernel table per set, in the order of SimdSet.
template <typename Kernels>
using KernelTables = std::array<const Kernels*, SimdSets.size()>;

// The table of a set, or of the best set this build and processor run where they lack
// it: how every module hands out its kernels.
template <typename Kernels>
const Kernels& TableOfSet(SimdSet set, const KernelTables<Kernels>& tables) {
    return *tables[static_cast<size_t>(std::min(set, AvailableSimdSets().back()))];
}

}  // namespace torv

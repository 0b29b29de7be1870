#pragma once

#include <string_view>
#include <vector>

namespace torv {

// The vector instruction sets the hot kernels come in. Each set is a superset of the one
// before, so "at most this set" is a plain comparison. Avx512 is AVX2 with AVX-512 F, VL,
// BW, DQ, VBMI, VBMI2 and VNNI.
enum class SimdSet { None, Sse2, Avx2, Avx512 };

// The set kernel tables are filled from: the best one this build and processor run,
// lowered (never raised) by TORV_SIMD=none|sse2|avx2|avx512. Decided once per process.
SimdSet ActiveSimdSet();

// Every set this build and processor run, None first: what parity tests compare.
std::vector<SimdSet> AvailableSimdSets();

// "none", "sse2", "avx2", "avx512": the names TORV_SIMD takes.
std::string_view SimdSetName(SimdSet set);

// The set a TORV_SIMD value asks for; best when the value is absent or unknown.
SimdSet RequestedSimdSet(const char* value, SimdSet best);

}  // namespace torv

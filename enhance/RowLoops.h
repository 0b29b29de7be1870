// The enlargement's row loops, written once: they are the plain kernels, the vector
// kernels (compiled with their own flags) use them for rows shorter than one vector, and
// the AVX2 kernels for the interleave, which the compiler vectorises well itself.
// Internal linkage keeps the builds apart.
#pragma once

#include "EnhanceKernels.h"

namespace torv {
namespace {

[[maybe_unused]] void AverageOf4Loop(const uint8_t* a, const uint8_t* b, const uint8_t* c,
                                     const uint8_t* d, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<uint8_t>((a[i] + b[i] + c[i] + d[i]) >> 2);
}

[[maybe_unused]] void AverageOf8Loop(const uint8_t* const* rows, int count, uint8_t* out) {
    const uint8_t *a = rows[0], *b = rows[1], *c = rows[2], *d = rows[3];
    const uint8_t *e = rows[4], *f = rows[5], *g = rows[6], *h = rows[7];
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<uint8_t>((a[i] + b[i] + c[i] + d[i] + e[i] + f[i] + g[i] + h[i]) >> 3);
}

[[maybe_unused]] void InterleaveLoop(const Quad* even, const Quad* odd, int count, Quad* target) {
    for (int x = 0; x < count; ++x) {
        target[2 * x] = even[x];
        target[2 * x + 1] = odd[x];
    }
}

}  // namespace
}  // namespace torv

// The functions defined from here to TargetRegionEnd.h are built for AVX2, and POPCNT, which
// every AVX2 processor has; the rest of the file keeps the build's baseline, so nothing
// that runs before the kernel set is chosen uses them. Standard headers go above it:
// clang refuses them inside the region. No include guard: a file may open a region once.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
#endif

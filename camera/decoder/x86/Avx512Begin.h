// The functions defined from here to TargetRegionEnd.h are built for the AVX-512 kernel set
// (AVX2 with AVX-512 F, VL, BW, DQ, VBMI, VBMI2); the rest of the file keeps the build's
// baseline, as with Avx2Begin.h. No include guard: a file may open a region once.
#if defined(__clang__)
#pragma clang attribute push(                                                              \
    __attribute__((                                                                        \
        target("avx2,popcnt,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi,avx512vbmi2"))), \
    apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,avx512f,avx512vl,avx512bw,avx512dq,avx512vbmi,avx512vbmi2")
#endif

// Ends the region that Avx2Begin.h or Avx512Begin.h opened.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

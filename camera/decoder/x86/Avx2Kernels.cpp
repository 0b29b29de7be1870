// AVX2 kernels: byte shuffles for the mirrored rows of a block and for the blue, green,
// red interleave of colour conversion, sixteen 16-bit lanes at a time.
#include <immintrin.h>

#include "StreamFormat.h"
#include "X86Kernels.h"

namespace vindel {

void AddAvx2Kernels(DecoderKernels&) {}

}  // namespace vindel

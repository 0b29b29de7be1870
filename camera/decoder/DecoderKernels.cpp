#include "DecoderKernels.h"

#if defined(__x86_64__)
#include "x86/X86Kernels.h"
#endif

namespace vindel {
namespace {

constexpr DecoderKernels PlainKernels = {
    .frameStream = FrameStream,
    .decodeBlockCode = DecodePaddedBlockCodeInto,
    .dequantiseBlock = DequantiseBlock,
    .inverseTransformBlock = InverseTransformBlock,
    .storeBlock = StoreBlock,
    .reconstructBlocks = ReconstructBlocks,
    .repeatBlock = RepeatBlock,
    .convertColour = ConvertColour,
};

// Each set starts from the one below it, so a set only names the kernels it improves.
DecoderKernels Fill(torv::SimdSet set) {
    DecoderKernels kernels = PlainKernels;
#if defined(__x86_64__)
    if (set >= torv::SimdSet::Sse2) AddSse2Kernels(kernels);
    if (set >= torv::SimdSet::Avx2) AddAvx2Kernels(kernels);
    if (set >= torv::SimdSet::Avx512) AddAvx512Kernels(kernels);
#endif
    return kernels;
}

}  // namespace

const DecoderKernels& KernelsFor(torv::SimdSet set) {
    static const DecoderKernels plain = Fill(torv::SimdSet::None);
    static const DecoderKernels sse2 = Fill(torv::SimdSet::Sse2);
    static const DecoderKernels avx2 = Fill(torv::SimdSet::Avx2);
    static const DecoderKernels avx512 = Fill(torv::SimdSet::Avx512);
    const torv::SimdSet available = torv::AvailableSimdSets().back();
    switch (set < available ? set : available) {
        case torv::SimdSet::Sse2:
            return sse2;
        case torv::SimdSet::Avx2:
            return avx2;
        case torv::SimdSet::Avx512:
            return avx512;
        case torv::SimdSet::None:
            break;
    }
    return plain;
}

const DecoderKernels& ActiveKernels() {
    static const DecoderKernels& active = KernelsFor(torv::ActiveSimdSet());
    return active;
}

}  // namespace vindel

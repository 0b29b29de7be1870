/*
 * Builds one table of stage functions per instruction set and picks the one for the running
 * processor. Every vector set uses the windowed block decoder and the plain RepeatBlock. The AVX2
 * and AVX-512 sets reuse the SSE2 per-block stages and the AVX2 batch reconstruction, with framing
 * and colour conversion of their own.
 */
#include "DecoderKernels.h"

#if defined(__x86_64__)
#include "x86/DecoderKernelsX86.h"
#endif

namespace vindel {
namespace {

// Its block decoder is the entry that takes a code area, so it fits the same pointer type as the
// windowed one.
constexpr DecoderKernels Plain = {
    .frameStream = FrameStream,
    .decodeBlockCode = DecodePaddedBlockCodeInto,
    .dequantiseBlock = DequantiseBlock,
    .inverseTransformBlock = InverseTransformBlock,
    .storeBlock = StoreBlock,
    .reconstructBlocks = ReconstructBlocks,
    .repeatBlock = RepeatBlock,
    .convertColour = ConvertColour,
};

#if defined(__x86_64__)
constexpr DecoderKernels Sse2 = {
    .frameStream = sse2::FrameStream,
    .decodeBlockCode = DecodeBlockCodeWindowed,
    .dequantiseBlock = sse2::DequantiseBlock,
    .inverseTransformBlock = sse2::InverseTransformBlock,
    .storeBlock = sse2::StoreBlock,
    .reconstructBlocks = sse2::ReconstructBlocks,
    .repeatBlock = RepeatBlock,
    .convertColour = sse2::ConvertColour,
};
// The stages a block goes through one at a time gain nothing from wider registers.
constexpr DecoderKernels Avx2 = {
    .frameStream = avx2::FrameStream,
    .decodeBlockCode = DecodeBlockCodeWindowed,
    .dequantiseBlock = sse2::DequantiseBlock,
    .inverseTransformBlock = sse2::InverseTransformBlock,
    .storeBlock = sse2::StoreBlock,
    .reconstructBlocks = avx2::ReconstructBlocks,
    .repeatBlock = RepeatBlock,
    .convertColour = avx2::ConvertColour,
};
constexpr DecoderKernels Avx512 = {
    .frameStream = avx512::FrameStream,
    .decodeBlockCode = DecodeBlockCodeWindowed,
    .dequantiseBlock = sse2::DequantiseBlock,
    .inverseTransformBlock = sse2::InverseTransformBlock,
    .storeBlock = sse2::StoreBlock,
    .reconstructBlocks = avx2::ReconstructBlocks,
    .repeatBlock = RepeatBlock,
    .convertColour = avx512::ConvertColour,
};
constexpr torv::KernelTables<DecoderKernels> Tables = {&Plain, &Sse2, &Avx2, &Avx512};
#else
// Without x86-64 only the plain set exists, so every set maps to it.
constexpr torv::KernelTables<DecoderKernels> Tables = {&Plain, &Plain, &Plain, &Plain};
#endif

}  // namespace

const DecoderKernels& KernelsFor(torv::SimdSet set) { return torv::TableOfSet(set, Tables); }

const DecoderKernels& ActiveKernels() {
    // Chosen on the first call and kept for the process. The language runs this initialisation
    // once, even when threads race to the first call.
    static const DecoderKernels& active = KernelsFor(torv::ActiveSimdSet());
    return active;
}

}  // namespace vindel

// Feeds arbitrary received bytes to the decoder, once with the plain kernels and once
// with the best set the processor runs: the sanitizers watch every read and write, and
// any difference between the two in result or output bytes is a failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Decoder.h"
#include "DecoderContext.h"
#include "DecoderKernels.h"

namespace {

const torv::SimdSet bestSet = torv::AvailableSimdSets().back();

}  // namespace

// The first line of every fuzzer's output names the kernel sets it compares.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr, "DecodePictureFuzzer: plain kernels against %s\n",
                 torv::SimdSetName(bestSet).data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > vindel::MaxPictureSize) return -1;  // never sent by a camera
    // Both outputs start alike, so that a refused picture must leave them alike too.
    static std::vector<uint8_t> plain(vindel::DecodedPictureSize);
    static std::vector<uint8_t> best(vindel::DecodedPictureSize);
    std::memset(plain.data(), 0x5A, plain.size());
    std::memset(best.data(), 0x5A, best.size());
    const auto length = static_cast<int32_t>(size);
    const int16_t plainResult = vindel::DecodePictureWith(vindel::KernelsFor(torv::SimdSet::None),
                                                          data, length, plain.data());
    const int16_t bestResult =
        vindel::DecodePictureWith(vindel::KernelsFor(bestSet), data, length, best.data());
    if (plainResult != bestResult || plain != best) {
        std::fprintf(stderr, "plain and %s kernels differ: results %d and %d\n",
                     torv::SimdSetName(bestSet).data(), plainResult, bestResult);
        std::abort();
    }
    return 0;
}

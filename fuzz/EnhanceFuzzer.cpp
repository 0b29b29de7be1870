// Feeds arbitrary pictures to the plain enhancement kernels and to the best vector set
// this processor runs, and stops at the first picture where their bytes differ.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "EnhanceKernels.h"

namespace {

const torv::SimdSet bestSet = torv::AvailableSimdSets().back();

// Byte 0 and 1 choose the size, up to a few whole vectors and a tail in each direction;
// the rest, repeated, fills the pixels.
torv::Picture PictureOf(const uint8_t* data, size_t size) {
    torv::Picture picture(1 + data[0] % 70, 1 + data[1] % 24);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = size > 2 ? data[2 + i % (size - 2)] : 0;
    return picture;
}

void Compare(const torv::Picture& picture,
             void (*operation)(torv::Picture&, const torv::EnhanceKernels&)) {
    torv::Picture plain = picture;
    torv::Picture vector = picture;
    operation(plain, torv::EnhanceKernelsFor(torv::SimdSet::None));
    operation(vector, torv::EnhanceKernelsFor(bestSet));
    if (plain != vector) std::abort();
}

}  // namespace

// The first line of every fuzzer's output names the kernel sets it compares.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr, "EnhanceFuzzer: plain kernels against %s\n",
                 torv::SimdSetName(bestSet).data());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return -1;
    const torv::Picture picture = PictureOf(data, size);
    Compare(picture, [](torv::Picture& p, const torv::EnhanceKernels& kernels) {
        torv::CorrectTone(p, kernels);
    });
    Compare(picture, [](torv::Picture& p, const torv::EnhanceKernels& kernels) {
        torv::BoostSaturation(p, p, kernels);
    });
    Compare(picture, [](torv::Picture& p, const torv::EnhanceKernels& kernels) {
        torv::FilterNeighbours(p, kernels);
    });
    Compare(picture, [](torv::Picture& p, const torv::EnhanceKernels& kernels) {
        torv::EnlargePseudoSxga(p, kernels);
    });
    return 0;
}

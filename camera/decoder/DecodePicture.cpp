#include <memory>
#include <mutex>
#include <new>

#include "Decoder.h"
#include "DecoderContext.h"
#include "DecoderKernels.h"

namespace vindel {
namespace {

std::unique_ptr<DecoderContext> NewContext() {
    auto context = std::unique_ptr<DecoderContext>(new (std::nothrow) DecoderContext);
    if (!context) return nullptr;
    context->width = PictureWidth;
    context->height = PictureHeight;
    if (!SetUpDecoder(*context)) return nullptr;
    return context;
}

int16_t DecodeInto(DecoderContext& context, const DecoderKernels& kernels,
                   const uint8_t* compressed, int32_t length, uint8_t* output) {
    context.output = output;
    context.kernels = &kernels;
    return DecodeStream(compressed, length, context);
}

// Everything in a context depends on the fixed geometry alone, and a decoded picture
// overwrites every plane sample it reads: the process keeps one context, so that a call
// neither allocates, clears nor faults in 1.9 MB of fresh memory. It is an ordinary
// static, freed when the library is unloaded; a per-thread context with a destructor
// would pin the library in memory for good.
struct SharedContext {
    std::mutex mutex;
    std::unique_ptr<DecoderContext> context;
};
SharedContext shared;

}  // namespace

int16_t DecodePicture(const uint8_t* compressed, int32_t length, uint8_t* output) {
    return DecodePictureWith(ActiveKernels(), compressed, length, output);
}

int16_t DecodePictureWith(const DecoderKernels& kernels, const uint8_t* compressed, int32_t length,
                          uint8_t* output) {
    std::unique_lock lock(shared.mutex, std::try_to_lock);
    if (lock.owns_lock()) {
        if (!shared.context) shared.context = NewContext();
        if (!shared.context) return 0;
        return DecodeInto(*shared.context, kernels, compressed, length, output);
    }
    // Another thread is decoding: rather than wait for it, this call pays for a context
    // of its own.
    const std::unique_ptr<DecoderContext> own = NewContext();
    if (!own) return 0;
    return DecodeInto(*own, kernels, compressed, length, output);
}

}  // namespace vindel

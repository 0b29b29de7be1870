#include <memory>
#include <new>

#include "Decoder.h"
#include "DecoderContext.h"
#include "DecoderKernels.h"

namespace vindel {

int16_t DecodePicture(const uint8_t* compressed, int32_t length, uint8_t* output) {
    return DecodePictureWith(ActiveKernels(), compressed, length, output);
}

int16_t DecodePictureWith(const DecoderKernels& kernels, const uint8_t* compressed, int32_t length,
                          uint8_t* output) {
    // Everything in the context depends on the fixed geometry alone, and a decoded
    // picture overwrites every plane sample it reads: the thread keeps its context, so
    // that no call allocates, clears or faults in 1.9 MB of fresh memory.
    thread_local std::unique_ptr<DecoderContext> context;
    if (!context) {
        auto fresh = std::unique_ptr<DecoderContext>(new (std::nothrow) DecoderContext);
        if (!fresh) return 0;
        fresh->width = PictureWidth;
        fresh->height = PictureHeight;
        if (!SetUpDecoder(*fresh)) return 0;
        context = std::move(fresh);
    }
    context->output = output;
    context->kernels = &kernels;
    return DecodeStream(compressed, length, *context);
}

}  // namespace vindel

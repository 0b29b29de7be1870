#include "Decoder.h"
#include "DecoderContext.h"

namespace vindel {

int16_t DecodePicture(const uint8_t* compressed, int32_t length, uint8_t* output) {
    DecoderContext context;
    context.width = PictureWidth;
    context.height = PictureHeight;
    context.output = output;
    if (!SetUpDecoder(context)) return 0;
    return DecodeStream(compressed, length, context);
}

}  // namespace vindel

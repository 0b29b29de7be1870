#include "Decoder.h"

namespace vindel {

int16_t DecodePicture(const uint8_t*, int32_t, uint8_t*) { return 0; }

}  // namespace vindel

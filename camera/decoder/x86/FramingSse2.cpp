// Framing with SSE2: runs of data bytes are found and copied sixteen bytes at a time.
#include <emmintrin.h>

#include "DecoderKernelsX86.h"
#include "Framing.h"

namespace vindel::sse2 {

MarkerCounts FrameStream(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    // Each zero run and its marker (two bytes at least) add at most two bytes, so the
    // framed stream never gets ahead of the received bytes: a stream shorter than the
    // buffer lets every copy write sixteen bytes into the buffer and its padding. Only
    // a longer one needs the bounded appends of the plain loop.
    if (length <= 0 || static_cast<size_t>(length) >= StreamCapacity(context))
        return vindel::FrameStream(compressed, length, context);
    Framer framer(context);
    constexpr int32_t Step = 16;
    const auto appendRun = [&](int32_t k) {
        for (;;) {
            if (k + Step > length) return framer.AppendBytes(compressed, k, length);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(compressed + k));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(framer.End()), bytes);
            const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
            const int32_t data = zeros == 0 ? Step : __builtin_ctz(static_cast<unsigned>(zeros));
            framer.Advance(data);
            k += data;
            if (data < Step) return k;
        }
    };
    framer.Frame(compressed, 0, length, appendRun, [](int32_t) { return false; });
    return framer.Finish();
}

}  // namespace vindel::sse2

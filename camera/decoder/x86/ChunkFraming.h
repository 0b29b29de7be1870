// The framing loop of the vector sets, over chunks of sixty-four received bytes: Ops
// gives a chunk's bit masks (zero bytes, markers and their kinds) and packs the bytes
// that the framed stream keeps. The framed stream keeps the last zero of a run as the 0
// before a marker, so every kept byte is a received one. Whatever the masks do not
// settle (the start and end markers, long zero runs, the last bytes) goes through the
// plain loop. Each set's source instantiates it, compiled for that set.
#pragma once

#include "Framing.h"

namespace vindel {
namespace {

constexpr int32_t Chunk = 64;

struct ChunkMasks {
    uint64_t zero, atLeast64, atLeast128, escape;
};

template <typename Ops>
MarkerCounts FrameInChunks(const uint8_t* compressed, int32_t length, DecoderContext& context) {
    // As in the SSE2 loop: only a stream shorter than the buffer may be written whole
    // vectors at a time.
    if (length <= 0 || static_cast<size_t>(length) >= StreamCapacity(context))
        return FrameStream(compressed, length, context);
    Framer framer(context);
    // Up to the start marker, and far enough for the escape test to look eight bytes back.
    int32_t k = framer.Frame(
        compressed, 0, length, [&](int32_t i) { return framer.AppendBytes(compressed, i, length); },
        [&](int32_t marker) { return framer.Started() && marker >= EscapeLookBack; });
    if (k == length) return framer.Finish();
    ++k;
    // From here the byte before k is never 0, so no marker starts a chunk.
    while (k + Chunk <= length) {
        const ChunkMasks m = Ops::MasksOf(compressed + k);
        const uint64_t marker = ~m.zero & (m.zero << 1);
        // A zero run at the end of the chunk waits for its marker in the next one.
        const int32_t trailingZeros = ~m.zero == 0 ? Chunk : __builtin_clzll(~m.zero);
        if ((marker & ~m.atLeast64) != 0 || trailingZeros == Chunk) break;  // start, end, long run
        const uint64_t settled = trailingZeros == 0 ? ~0ull : ~0ull >> trailingZeros;
        const uint64_t kept = marker & m.atLeast64 & ~m.escape;
        // Escapes are rare: the bytes eight back are looked at only for a chunk with one.
        const uint64_t escapes = marker & m.escape;
        const uint64_t keptEscape =
            escapes == 0 ? 0 : escapes & Ops::ZeroBits(compressed + k - EscapeLookBack);
        const uint64_t data = ~m.zero & ~marker;
        const uint64_t keep = (data | kept | ((kept | keptEscape) >> 1)) & settled;
        framer.Count({.macroblockMarkers = __builtin_popcountll(kept & ~m.atLeast128),
                      .blockMarkers = __builtin_popcountll(kept & m.atLeast128)});
        framer.Advance(Ops::Pack(compressed + k, keep, framer.End()));
        k += Chunk - trailingZeros;
    }
    framer.Frame(compressed, k, length);
    return framer.Finish();
}

}  // namespace
}  // namespace vindel

// Writes the driver-reply fuzzer's seed corpus: each command answered as a well-behaved
// driver answers it, so mutations start from the paths that reach deep into a fetch.
#include <string>

#include "DriverProtocol.h"
#include "SeedCorpus.h"
#include "StreamBuilder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the fuzzer's byte 0 picks: presence, count, take picture, fetch picture 0.
enum Command : uint8_t { Presence = 0, Count = 1, Take = 2, Fetch = 3 };

// Writes the value as four bytes, lowest first, so 0x00000102 becomes 02 01 00 00; every length
// and status below is spelled this way.
void Put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The open status as four zero bytes; the presence seed that puts 1, 0, 0, 0 first stands for a
// refused open, answered on the next connection.
Bytes Opened() { return {0, 0, 0, 0}; }

// A control reply is a 32-bit 1, the buffer's length, then the buffer itself.
Bytes ControlReply(Bytes buffer) {
    Bytes reply;
    Put32(reply, 1);
    Put32(reply, static_cast<uint32_t>(buffer.size()));
    reply.insert(reply.end(), buffer.begin(), buffer.end());
    return reply;
}

// A six-byte buffer: the status, the size in four bytes lowest first, then a zero; size 300 gives
// status, 44, 1, 0, 0, 0.
Bytes RequestBlockReply(uint8_t status, uint32_t size = 0) {
    return ControlReply({status, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                         static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 24), 0});
}

// The command byte, then each connection's replies as one length-prefixed piece.
Bytes Exchange(Command command, std::initializer_list<std::initializer_list<Bytes>> connections) {
    // Each piece's length goes in two bytes, low first, which the fuzzer reads back as input[0] |
    // input[1] << 8.
    Bytes input = {command};
    for (const auto& replies : connections) {
        Bytes piece;
        for (const Bytes& reply : replies) piece.insert(piece.end(), reply.begin(), reply.end());
        input.push_back(static_cast<uint8_t>(piece.size()));
        input.push_back(static_cast<uint8_t>(piece.size() >> 8));
        input.insert(input.end(), piece.begin(), piece.end());
    }
    return input;
}

// The pipe's reply is the picture's length in 32 bits, then the picture itself.
Bytes FetchOf(const Bytes& picture) {
    Bytes pipeReply;
    Put32(pipeReply, static_cast<uint32_t>(picture.size()));
    pipeReply.insert(pipeReply.end(), picture.begin(), picture.end());
    const uint32_t size = static_cast<uint32_t>(picture.size());
    // The fuzzer answers connections in the order the library makes them: the control connection
    // gets busy, done with the size, then done; the second connection is only opened; the third is
    // opened and read from the pipe.
    return Exchange(Fetch, {{Opened(), RequestBlockReply(vindel::StatusBusy),
                             RequestBlockReply(vindel::StatusDone, size),
                             RequestBlockReply(vindel::StatusDone)},
                            {Opened()},
                            {Opened(), pipeReply}});
}

// The two fetch seeds differ only in the picture they carry, so mutations reach the decoder
// through both.
torv::fuzz::Seeds Seeds() {
    return {
        {"presence", Exchange(Presence, {{Opened()}})},
        {"presence-refused-then-opened", Exchange(Presence, {{{1, 0, 0, 0}}, {Opened()}})},
        {"count", Exchange(Count, {{Opened(), ControlReply({5, 0})}})},
        {"take-busy-then-done", Exchange(Take, {{Opened(), RequestBlockReply(vindel::StatusBusy),
                                                 RequestBlockReply(vindel::StatusDone)}})},
        {"fetch-uniform", FetchOf(torv::testing::UniformPicture({160, 10}))},
        {"fetch-short-picture", FetchOf(torv::testing::UniformPicture({176, 64, 131, 15}, 3))},
    };
}

}  // namespace

// Writes each named seed into the directory given as the sole argument.
int main(int argc, char** argv) {
    return torv::fuzz::WriteSeedCorpus(argc, argv, "make_driver_seeds", Seeds);
}

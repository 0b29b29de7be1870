// Writes the emulator fuzzer's seed corpus: the conversations a client has with the
// camera, cut into pieces for the two connections.
#include <string>

#include "DriverProtocol.h"
#include "SeedCorpus.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, as in every field of these messages.
void Put32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The four letters, the endpoint name's length in 32 bits, then the name; these seeds use an empty
// name for the control device and "PIPE00" or "PIPE01" for a pipe.
Bytes OpenMessage(const std::string& endpoint) {
    Bytes bytes = {'T', 'R', 'V', '1'};
    Put32(bytes, static_cast<uint32_t>(endpoint.size()));
    bytes.insert(bytes.end(), endpoint.begin(), endpoint.end());
    return bytes;
}

// The code, the input's length and the output length wanted, each in 32 bits, then the input
// bytes.
Bytes Control(uint32_t code, Bytes input, uint32_t outputLength) {
    Bytes bytes;
    Put32(bytes, code);
    Put32(bytes, static_cast<uint32_t>(input.size()));
    Put32(bytes, outputLength);
    bytes.insert(bytes.end(), input.begin(), input.end());
    return bytes;
}

// A six-byte input whose first byte is the argument, with six bytes asked back.
Bytes Poll(uint32_t code, uint8_t argument) { return Control(code, {argument, 0, 0, 0, 0, 0}, 6); }

// A pipe read is just the byte count wanted, in 32 bits.
Bytes ReadRequest(uint32_t length) {
    Bytes bytes;
    Put32(bytes, length);
    return bytes;
}

// Each message as records of at most 127 bytes for connection 0 (control) or 1 (pipe).
struct Conversation {
    Bytes input;
    Conversation& On(int connection, const Bytes& message) {
        // A record's length has only bits 1 to 7 of its header, so at most 127 bytes; a 300-byte
        // message becomes records of 127, 127 and 46 bytes, with headers 254, 254 and 92 plus the
        // connection bit.
        for (size_t at = 0; at < message.size(); at += 127) {
            size_t length = std::min<size_t>(127, message.size() - at);
            input.push_back(static_cast<uint8_t>(length << 1 | connection));
            input.insert(input.end(), message.begin() + at, message.begin() + at + length);
        }
        return *this;
    }
};

// The fetch and take conversations send each poll twice; the large-control seed sends a 300-byte
// input that spans three records.
torv::fuzz::Seeds Seeds() {
    return {
        {"count", Conversation()
                      .On(0, OpenMessage(""))
                      .On(0, Control(vindel::IoctlPictureCount, {0, 0}, 2))
                      .input},
        {"fetch", Conversation()
                      .On(0, OpenMessage(""))
                      .On(0, Poll(vindel::IoctlPictureInfo, 0))
                      .On(0, Poll(vindel::IoctlPictureInfo, 0))
                      .On(0, Poll(vindel::IoctlPictureTransfer, 1))
                      .On(0, Poll(vindel::IoctlPictureTransfer, 1))
                      .On(1, OpenMessage("PIPE00"))
                      .On(1, ReadRequest(128))
                      .input},
        {"take", Conversation()
                     .On(0, OpenMessage(""))
                     .On(0, Poll(vindel::IoctlTakePicture, 1))
                     .On(0, Poll(vindel::IoctlTakePicture, 1))
                     .input},
        {"large-control",
         Conversation().On(0, OpenMessage("")).On(0, Control(0x220099, Bytes(300, 7), 4096)).input},
        {"unknown-endpoint", Conversation().On(1, OpenMessage("PIPE01")).input},
    };
}

}  // namespace

// Writes each named conversation into the directory given as the sole argument.
int main(int argc, char** argv) {
    return torv::fuzz::WriteSeedCorpus(argc, argv, "make_emulator_seeds", Seeds);
}

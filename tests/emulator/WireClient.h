// A bare client of the driver socket protocol, so the emulator is tested without
// the library: every byte on the wire is the test's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace torv::testing {

class WireClient {
  public:
    // Connects to the socket; every later receive gives up after 5 seconds.
    explicit WireClient(const std::filesystem::path& socket);
    ~WireClient();
    WireClient(const WireClient&) = delete;
    WireClient& operator=(const WireClient&) = delete;

    bool Connected() const { return fd_ >= 0; }
    bool SendRaw(std::span<const uint8_t> bytes);

    // The open message; the driver's status, empty when the connection broke.
    std::optional<uint32_t> Open(std::string_view endpoint);

    struct Reply {
        uint32_t succeeded = 0;
        uint32_t bytesReturned = 0;
        std::vector<uint8_t> buffer;
        uint8_t status() const { return buffer.at(0); }
        uint32_t pictureSize() const;
    };
    std::optional<Reply> Control(uint32_t code, const std::vector<uint8_t>& input,
                                 uint32_t outputLength);
    // A RequestBlock request with byte 0 = argument and the other bytes 0.
    std::optional<Reply> Poll(uint32_t code, uint8_t argument);

    // A read of the data pipe: the bytes delivered, empty when the connection broke.
    std::optional<std::vector<uint8_t>> Read(uint32_t length);

    // True when the driver closes the connection within 5 s; what it sent before
    // (an open's status) is skipped.
    bool ClosedByDriver();

    // Exactly count bytes, as they come (replies to requests sent raw); empty when the
    // connection broke first.
    std::optional<std::vector<uint8_t>> Receive(size_t count);

  private:
    int fd_ = -1;
};

std::vector<uint8_t> LittleEndian32(uint32_t value);

}  // namespace torv::testing

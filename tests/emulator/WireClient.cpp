/*
 * Speaks the driver socket protocol over a Unix stream socket, building every message from
 * little-endian 32-bit fields. A connection first sends Open (the four letters, a length and the
 * endpoint name) and reads a 4-byte status. After that, Control sends code, input length, output
 * length and the input, then reads an 8-byte head and exactly outputLength bytes. Read sends a
 * length, reads a count and then that many bytes. SendRaw and Receive loop until every byte has
 * moved, and any failed transfer becomes an empty optional.
 */
#include "WireClient.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace torv::testing {
namespace {

uint32_t Decode32(const uint8_t* at) {
    // The last byte is widened before the shift by 24, since an int-promoted byte of 128 or more
    // shifted that far would overflow int.
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

std::vector<uint8_t> LittleEndian32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// The size is read from bytes 1 to 4 of the reply, after the status byte at 0.
uint32_t WireClient::Reply::pictureSize() const { return Decode32(&buffer.at(1)); }

WireClient::WireClient(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most sun_path minus one bytes are copied, so the zeroed address keeps its terminator; a
    // longer path is cut short.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{5, 0};
    // The receive timeout makes recv fail after 5 s instead of blocking, so Receive and
    // ClosedByDriver return rather than hang.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        // An fd_ of -1 is what Connected reports as failure.
        fd_ = -1;
    }
}

WireClient::~WireClient() {
    if (fd_ >= 0) close(fd_);
}

bool WireClient::SendRaw(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process.
        ssize_t sent = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(sent));
    }
    return true;
}

std::optional<std::vector<uint8_t>> WireClient::Receive(size_t count) {
    std::vector<uint8_t> bytes(count);
    size_t got = 0;
    while (got < count) {
        ssize_t n = recv(fd_, bytes.data() + got, count - got, 0);
        // Zero means the peer closed and negative covers the receive timeout; either way the bytes
        // already received are dropped.
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return bytes;
}

std::optional<uint32_t> WireClient::Open(std::string_view endpoint) {
    std::vector<uint8_t> message = {'T', 'R', 'V', '1'};
    for (uint8_t byte : LittleEndian32(static_cast<uint32_t>(endpoint.size())))
        message.push_back(byte);
    message.insert(message.end(), endpoint.begin(), endpoint.end());
    if (!SendRaw(message)) return std::nullopt;
    std::optional<std::vector<uint8_t>> status = Receive(4);
    if (!status) return std::nullopt;
    return Decode32(status->data());
}

std::optional<WireClient::Reply> WireClient::Control(uint32_t code,
                                                     const std::vector<uint8_t>& input,
                                                     uint32_t outputLength) {
    std::vector<uint8_t> message;
    for (uint32_t field : {code, static_cast<uint32_t>(input.size()), outputLength})
        for (uint8_t byte : LittleEndian32(field)) message.push_back(byte);
    message.insert(message.end(), input.begin(), input.end());
    if (!SendRaw(message)) return std::nullopt;
    std::optional<std::vector<uint8_t>> head = Receive(8);
    if (!head) return std::nullopt;
    // The buffer is always outputLength bytes long, whatever bytesReturned says in the head.
    std::optional<std::vector<uint8_t>> buffer = Receive(outputLength);
    if (!buffer) return std::nullopt;
    return Reply{Decode32(head->data()), Decode32(head->data() + 4), std::move(*buffer)};
}

std::optional<WireClient::Reply> WireClient::Poll(uint32_t code, uint8_t argument) {
    // Six input bytes with the argument first, and six bytes of output.
    return Control(code, {argument, 0, 0, 0, 0, 0}, 6);
}

std::optional<std::vector<uint8_t>> WireClient::Read(uint32_t length) {
    if (!SendRaw(LittleEndian32(length))) return std::nullopt;
    std::optional<std::vector<uint8_t>> count = Receive(4);
    if (!count) return std::nullopt;
    // The driver's count decides how many bytes follow, which may be fewer than length, or zero.
    return Receive(Decode32(count->data()));
}

bool WireClient::ClosedByDriver() {
    uint8_t chunk[4096];
    ssize_t got;
    // Drains whatever is pending; the loop ends on end of stream (0) or on error or timeout (-1),
    // and only end of stream counts as closed.
    while ((got = recv(fd_, chunk, sizeof chunk, 0)) > 0) {
    }
    return got == 0;
}

}  // namespace torv::testing

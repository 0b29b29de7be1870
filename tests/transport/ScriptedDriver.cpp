/*
 * Serves one camera socket from a background thread, with each reply shaped by the chosen
 * misbehaviour. The constructor binds a Unix stream socket at socketPath() inside the published
 * class directory and starts Serve. Serve accepts connections one at a time and hands each to
 * ServeConnection. ServeConnection reads an open request, then loops over control requests or, on
 * the "PIPE00" endpoint, read requests, all framed in little-endian 32-bit words. A byte written
 * to the self-pipe by the destructor wakes every poll in the thread so it can be joined.
 */
#include "ScriptedDriver.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "DriverProtocol.h"
#include "RuntimeDirectory.h"
#include "Transport.h"

namespace vindel::testing {
namespace {

// Loops over short reads. Returns false on end of file or any error, including an interrupted
// read, so a mid-message hangup ends the connection.
bool ReadExactly(int fd, void* data, size_t size) {
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        ssize_t got = read(fd, bytes, size);
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error rather than a SIGPIPE that
        // would kill the test process. The first failure silently abandons the rest.
        ssize_t sent = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return;
        done += static_cast<size_t>(sent);
    }
}

void Append(std::vector<uint8_t>& out, uint32_t value) {
    // Little-endian: 0x01020304 appends 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint32_t Word(const uint8_t* in) {
    // The top byte is widened to uint32_t before the shift by 24 so it cannot reach the sign bit
    // of int. Bytes 04 03 02 01 give 0x01020304.
    return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

ScriptedDriver::ScriptedDriver(Misbehaviour misbehaviour) : misbehaviour_(misbehaviour) {
    // A camera of its own, as a freshly loaded library finds it.
    UseDriver(SocketDriver());
    // value() throws if no class directory was published, so construction fails before any socket
    // exists.
    classDirectory_ = torv::PublishedCameraClassDirectory().value();

    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy stops one byte short, and the zeroed address keeps the terminator. A longer path is
    // truncated.
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0 || pipe(stopPipe_) != 0)
        throw std::runtime_error("cannot publish the scripted camera");
    // Started last, so Serve only runs once the listener and the stop pipe both exist.
    thread_ = std::thread([this] { Serve(); });
}

ScriptedDriver::~ScriptedDriver() {
    // Wakes Serve, or a Silent connection's poll, so the join returns. If the byte cannot be
    // written, the join would hang, so the process aborts instead.
    if (write(stopPipe_[1], "x", 1) != 1) std::abort();
    thread_.join();
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

void ScriptedDriver::WaitUntilIdle() const {
    // Polls every 1 ms for at most about one second. It returns early once Serve has closed its
    // connection, and gives no sign of a timeout.
    for (int i = 0; i < 1000 && serving_; ++i) usleep(1000);
}

void ScriptedDriver::Serve() {
    for (;;) {
        // Rebuilt on each pass because poll overwrites revents. An error such as an interrupted
        // poll just retries.
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // The stop request is checked before accept, so a connection that is still pending is
        // never served after the destructor asks for a stop.
        if (fds[1].revents != 0) return;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        serving_ = true;
        ServeConnection(fd);
        close(fd);
        // Cleared only after close, so WaitUntilIdle never returns while the accepted descriptor
        // is still open.
        serving_ = false;
    }
}

// One connection at a time, which is all the library ever holds.
void ScriptedDriver::ServeConnection(int fd) {
    uint8_t head[8];
    if (!ReadExactly(fd, head, sizeof head)) return;
    // The second word of the head is the name length; for example 6 for "PIPE00". The first word
    // is ignored.
    std::string name(Word(head + 4), '\0');
    if (!ReadExactly(fd, name.data(), name.size())) return;
    std::vector<uint8_t> reply;
    // Open status 0 accepts and 1 refuses. Under RefuseOpen the connection closes right after this
    // reply.
    Append(reply, misbehaviour_ == Misbehaviour::RefuseOpen ? 1 : 0);
    WriteAll(fd, reply);
    if (misbehaviour_ == Misbehaviour::RefuseOpen) return;
    bool pipeEndpoint = name == "PIPE00";
    for (;;) {
        reply.clear();
        if (pipeEndpoint) {
            uint8_t length[4];
            if (!ReadExactly(fd, length, 4)) return;
            // The request word is the length asked for. The normal reply count is 0;
            // CountAboveLength answers 65 when 64 was asked.
            Append(reply, misbehaviour_ == Misbehaviour::CountAboveLength ? Word(length) + 1 : 0);
        } else {
            // Three words: code, input length and output length.
            uint8_t header[12];
            if (!ReadExactly(fd, header, sizeof header)) return;
            // Sized to the larger of the two lengths so the input fits, then cut or grown to the
            // output length. With input 2 and output 8, the buffer holds 8 bytes, 2 are read, and
            // 8 are sent back.
            std::vector<uint8_t> buffer(std::max(Word(header + 4), Word(header + 8)));
            if (!ReadExactly(fd, buffer.data(), Word(header + 4))) return;
            buffer.resize(Word(header + 8));
            if (Word(header) == IoctlPictureCount && buffer.size() >= 2) {
                // The count goes back little-endian in the first two bytes: 0x8001 becomes 01 80.
                buffer[0] = static_cast<uint8_t>(pictureCount);
                buffer[1] = static_cast<uint8_t>(pictureCount >> 8);
            } else if (!buffer.empty()) {
                buffer[0] = StatusNoPicture;
            }
            // The succeeded word is 1, or 2 under BadSucceededField.
            Append(reply, misbehaviour_ == Misbehaviour::BadSucceededField ? 2 : 1);
            Append(reply, static_cast<uint32_t>(buffer.size()));
            reply.insert(reply.end(), buffer.begin(), buffer.end());
        }
        switch (misbehaviour_) {
            case Misbehaviour::CloseBeforeReply:
                return;
            case Misbehaviour::ShortReply:
                // Drops the last byte, so the library sees a truncated reply and then a hangup.
                reply.resize(reply.size() - 1);
                WriteAll(fd, reply);
                return;
            case Misbehaviour::Silent: {
                // Until the library gives up and hangs up, or the test ends.
                pollfd watch[2] = {{stopPipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
                // Waits, without reading, for the stop byte or for the library's socket to become
                // readable, which includes its hangup.
                poll(watch, 2, -1);
                return;
            }
            // Reached by None, BadSucceededField and CountAboveLength; RefuseOpen has already
            // returned.
            default:
                WriteAll(fd, reply);
        }
    }
}

}  // namespace vindel::testing

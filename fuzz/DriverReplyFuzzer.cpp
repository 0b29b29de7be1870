// The library against a driver whose every reply is the fuzzer's: USB_DLL runs one
// command over real sockets while a thread plays the driver. Each connection the
// library makes is answered with the next piece of the input (open status, control
// replies, pipe reads, all as raw bytes), after which the driver stops writing; the
// library must then fail or finish at once, never read or write outside its buffers.
//
// Input: byte 0 picks the command (presence, count, take picture, fetch); then pieces,
// each a 16-bit little-endian length and that many bytes.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <thread>
#include <vector>

#include "RuntimeDirectory.h"
#include "Transport.h"

extern "C" int32_t USB_DLL(int32_t code);

namespace {

int listener = -1;

// A private runtime directory holding one camera socket, made once per process.
bool Publish() {
    char folder[] = "/tmp/torv-driver-fuzz-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    setenv("TORV_RUNTIME_DIR", folder, 1);
    auto classDirectory = torv::PublishedCameraClassDirectory();
    if (!classDirectory) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = (*classDirectory / "camera0").string();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           listen(listener, 16) == 0;
}

// Answers each connection with the next piece until told to stop through stopFd.
void PlayDriver(std::span<const uint8_t> input, int stopFd) {
    std::vector<int> connections;
    for (;;) {
        pollfd watched[2] = {{listener, POLLIN, 0}, {stopFd, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 || watched[1].revents != 0) break;
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        connections.push_back(fd);
        size_t length = 0;
        if (input.size() >= 2) {
            length = std::min<size_t>(input[0] | input[1] << 8, input.size() - 2);
            input = input.subspan(2);
        }
        // Replies fit the socket buffer: the library reads them after sending its
        // requests, and what it sends is never read, so nothing here blocks.
        if (length > 0 && send(fd, input.data(), length, MSG_NOSIGNAL) < 0) break;
        input = input.subspan(length);
        shutdown(fd, SHUT_WR);
    }
    for (int fd : connections) close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The first line of every fuzzer's output names the kernel sets it compares.
    std::fprintf(stderr, "DriverReplyFuzzer: no kernel sets compared\n");
    if (!Publish()) abort();
    if (std::freopen("/dev/null", "w", stdout) == nullptr) abort();  // "Attempting to open"
    vindel::SetSocketReplyTimeout(200);  // only a library bug would wait this long
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200000) return -1;
    const int32_t codes[] = {0, 1, 2, 11, 12, 137};
    int32_t code = codes[data[0] % std::size(codes)];
    int stop[2];
    if (pipe2(stop, O_CLOEXEC) != 0) abort();
    std::thread driver(PlayDriver, std::span(data + 1, size - 1), stop[0]);
    USB_DLL(code);
    if (write(stop[1], "x", 1) != 1) abort();
    driver.join();
    close(stop[0]);
    close(stop[1]);
    return 0;
}

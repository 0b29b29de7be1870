// The driver's socket protocol: one connection per open handle, little-endian u32
// framing, one deadline per call however slowly the reply trickles in.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "Transport.h"

namespace vindel {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds allowed for one whole call, from its first byte sent to its last byte received.
// Deadline reads it anew for each call, so SetSocketReplyTimeout affects every later call.
int replyTimeoutMilliseconds = 30000;

// Connections whose reply broke the protocol or the link: usable only for closing.
std::vector<Handle> brokenHandles;

bool IsBroken(Handle handle) {
    return std::find(brokenHandles.begin(), brokenHandles.end(), handle) != brokenHandles.end();
}

// Keeps each handle in the list at most once.
void MarkBroken(Handle handle) {
    if (!IsBroken(handle)) brokenHandles.push_back(handle);
}

// Taken once per call and handed to every send and receive step of that call, so a reply that
// trickles in byte by byte still cannot outlast the timeout.
Clock::time_point Deadline() {
    return Clock::now() + std::chrono::milliseconds(replyTimeoutMilliseconds);
}

// Recomputes the time left on each pass, so a poll cut short by EINTR resumes with only what
// remains. Hang-ups and errors also make poll report ready; the send or recv that follows then
// fails and reports them.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd entry{fd, events, 0};
        int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// MSG_NOSIGNAL makes a vanished peer fail the send instead of raising SIGPIPE. A send that returns
// 0 counts as failure.
bool SendAll(int fd, const uint8_t* data, size_t size, Clock::time_point deadline) {
    while (size > 0) {
        ssize_t sent = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            data += sent;
            size -= static_cast<size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Receives up to size bytes; the number that arrived before the deadline or a fault.
size_t ReceiveSome(int fd, uint8_t* data, size_t size, Clock::time_point deadline) {
    size_t received = 0;
    while (received < size) {
        ssize_t got = recv(fd, data + received, size - received, MSG_DONTWAIT);
        if (got > 0) {
            received += static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLIN, deadline)) break;
        } else {
            break;  // closed by the driver, or a hard error
        }
    }
    return received;
}

bool ReceiveAll(int fd, uint8_t* data, size_t size, Clock::time_point deadline) {
    return ReceiveSome(fd, data, size, deadline) == size;
}

bool ReceiveU32(int fd, uint32_t& value, Clock::time_point deadline) {
    uint8_t bytes[4];
    if (!ReceiveAll(fd, bytes, sizeof bytes, deadline)) return false;
    value = GetLittleEndian32(bytes);
    return true;
}

bool IsSocketIn(int directoryFd, const std::string& name) {
    struct stat info {};
    return fstatat(directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISSOCK(info.st_mode);
}

// The open handshake. For endpoint "PIPE00" the request is the 4 magic bytes, 06 00 00 00, then
// the 6 name bytes: 14 bytes in all. Any reply other than OpenStatusOpened closes the socket and
// yields InvalidHandle.
Handle Connect(const std::string& socketPath, std::string_view endpoint) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating NUL, hence >=.
    if (socketPath.size() >= sizeof address.sun_path || endpoint.size() > MaxEndpointName)
        return InvalidHandle;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // The socket is non-blocking, so every later send and recv on the handle waits through WaitFor
    // and keeps to the call's deadline.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return InvalidHandle;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return InvalidHandle;
    }
    std::vector<uint8_t> request(std::begin(OpenMagic), std::end(OpenMagic));
    request.resize(OpenHeaderSize + endpoint.size());
    PutLittleEndian32(request.data() + 4, static_cast<uint32_t>(endpoint.size()));
    std::memcpy(request.data() + OpenHeaderSize, endpoint.data(), endpoint.size());
    auto deadline = Deadline();
    uint32_t status = 1;
    if (!SendAll(fd, request.data(), request.size(), deadline) ||
        !ReceiveU32(fd, status, deadline) || status != OpenStatusOpened) {
        close(fd);
        return InvalidHandle;
    }
    return fd;
}

// The names in the directory, in byte order; the directory's own descriptor is left
// as it was.
std::vector<std::string> SortedNames(int directoryFd) {
    std::vector<std::string> names;
    // The listing runs on a duplicate because closedir closes its descriptor; the caller's classFd
    // stays open.
    const int listingFd = dup(directoryFd);
    DIR* directory = listingFd < 0 ? nullptr : fdopendir(listingFd);
    if (directory == nullptr) {
        if (listingFd >= 0) close(listingFd);
        return names;
    }
    rewinddir(directory);  // a duplicate shares the position of an earlier listing
    while (dirent* entry = readdir(directory)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);  // never sockets
    }
    closedir(directory);
    std::sort(names.begin(), names.end());  // byte order: char_traits compares like memcmp
    return names;
}

// Only entries that are sockets themselves (not symlinks to sockets) become members. Each is given
// as class name / entry, the form OpenSocketPath parses back, and the sorted order fixes which
// member OpenCamera tries first.
std::vector<std::string> ListSocketMembers(Runtime& runtime) {
    std::vector<std::string> members;
    const int classFd = runtime.CameraClassDirectory(torv::IfMissing::Fail);
    if (classFd < 0) return members;
    for (const std::string& name : SortedNames(classFd))
        if (IsSocketIn(classFd, name))
            members.push_back((runtime.CameraClassName() / name).string());
    return members;
}

// A device path names a member of the class directory, alone or with an endpoint
// behind it; the member is reached through the directory this command opened, never
// through the path again.
Handle OpenSocketPath(Runtime& runtime, const char* path) {
    // For "<class>/m/PIPE00" the member is "m" and the endpoint "PIPE00". For "<class>/m" the
    // endpoint is "", which opens the control device. An endpoint with a further slash is refused
    // below.
    const std::string prefix = runtime.CameraClassName().string() + "/";
    std::string_view rest(path);
    if (!rest.starts_with(prefix)) return InvalidHandle;
    rest.remove_prefix(prefix.size());
    const size_t slash = rest.find('/');
    const std::string member(rest.substr(0, slash));
    const std::string_view endpoint =
        slash == std::string_view::npos ? std::string_view("") : rest.substr(slash + 1);
    const int classFd = runtime.CameraClassDirectory(torv::IfMissing::Fail);
    if (classFd < 0 || endpoint.find('/') != std::string_view::npos || !IsSocketIn(classFd, member))
        return InvalidHandle;
    return Connect(torv::PathThrough(classFd, member), endpoint);
}

// buffer carries the input out and the reply back. If the exchange breaks (deadline, short reply,
// succeeded above 1), the handle is marked broken, because its stream position is lost. A clean
// refusal (succeeded 0) leaves both the handle and buffer unchanged. On success, all outputLength
// reply bytes are copied back.
bool SocketControl(Handle handle, uint32_t code, uint8_t* buffer, uint32_t inputLength,
                   uint32_t outputLength) {
    if (IsBroken(handle) || inputLength > MaxControlLength || outputLength > MaxControlLength)
        return false;
    std::vector<uint8_t> request(ControlHeaderSize + inputLength);
    PutLittleEndian32(request.data(), code);
    PutLittleEndian32(request.data() + 4, inputLength);
    PutLittleEndian32(request.data() + 8, outputLength);
    std::memcpy(request.data() + ControlHeaderSize, buffer, inputLength);
    auto deadline = Deadline();
    uint32_t succeeded = 0;
    uint32_t bytesReturned = 0;
    std::vector<uint8_t> reply(outputLength);
    if (!SendAll(handle, request.data(), request.size(), deadline) ||
        !ReceiveU32(handle, succeeded, deadline) || !ReceiveU32(handle, bytesReturned, deadline) ||
        !ReceiveAll(handle, reply.data(), reply.size(), deadline) || succeeded > 1) {
        MarkBroken(handle);
        return false;
    }
    if (succeeded == 0) return false;
    std::memcpy(buffer, reply.data(), reply.size());
    return true;
}

// A count above the requested length breaks the protocol. Example: length 128, count 100, 60 bytes
// before the deadline: it returns 60 and marks the handle broken, and ReceivePicture then refuses
// the short picture.
uint32_t SocketRead(Handle handle, uint8_t* buffer, uint32_t length) {
    if (IsBroken(handle) || length > MaxReadLength) return 0;
    uint8_t request[4];
    PutLittleEndian32(request, length);
    auto deadline = Deadline();
    uint32_t count = 0;
    if (!SendAll(handle, request, sizeof request, deadline) ||
        !ReceiveU32(handle, count, deadline) || count > length) {
        MarkBroken(handle);
        return 0;
    }
    size_t received = ReceiveSome(handle, buffer, count, deadline);
    if (received < count) MarkBroken(handle);
    return static_cast<uint32_t>(received);
}

// Dropped from the broken list before closing, since a later connection can get the same
// descriptor number and must not inherit the mark.
void SocketClose(Handle handle) {
    brokenHandles.erase(std::remove(brokenHandles.begin(), brokenHandles.end(), handle),
                        brokenHandles.end());
    close(handle);
}

// Entries in the order of Driver's fields: listMembers, open, control, read, close.
const Driver socketDriver = {ListSocketMembers, OpenSocketPath, SocketControl, SocketRead,
                             SocketClose};

}  // namespace

const Driver& SocketDriver() { return socketDriver; }

void SetSocketReplyTimeout(int milliseconds) { replyTimeoutMilliseconds = milliseconds; }

}  // namespace vindel

/*
 * Publishes the emulator's listening Unix socket in the registry folder and removes it again.
 * PublishSocket finds the folder, checks that the path fits a socket address, claims the name
 * through ClaimName, then binds and listens. It records the device and inode of the file it
 * created. WithdrawSocket closes the listener and unlinks the path only while it is still that
 * file, so a socket another process has put there since is left alone.
 */
#include "Registry.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "RuntimeDirectory.h"

namespace torv::emulator {
namespace {

std::optional<sockaddr_un> SocketAddress(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // The path and its terminating NUL must fit in sun_path, so a path as long as the array is
    // refused; the copy includes the NUL.
    if (text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool Refuse(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

// Makes room for our socket at path: nothing there, or a socket nobody listens on.
bool ClaimName(const std::filesystem::path& path, const sockaddr_un& address, std::string* error) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at the name counts as not a socket; no
    // entry at all leaves the name free.
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return true;
        return Refuse(error, path.string() + ": " + std::strerror(errno));
    }
    if (!S_ISSOCK(info.st_mode))
        return Refuse(error, path.string() + " exists and is not a socket");
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return Refuse(error, std::string("socket: ") + std::strerror(errno));
    int connected = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // errno is kept before close can change it. A successful connect means a live listener, and
    // ECONNREFUSED means a socket nobody listens on; any other outcome is refused.
    int code = errno;
    close(probe);
    if (connected == 0) return Refuse(error, path.string() + " is served by another driver");
    if (code != ECONNREFUSED)
        return Refuse(error,
                      path.string() + ": cannot tell whether it is in use: " + std::strerror(code));
    // ENOENT is tolerated, since the stale socket may have been removed meanwhile.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return Refuse(error,
                      path.string() + ": cannot replace the stale socket: " + std::strerror(errno));
    return true;
}

}  // namespace

std::optional<PublishedSocket> PublishSocket(const std::string& name, std::string* error) {
    std::optional<std::filesystem::path> folder = PublishedCameraClassDirectory();
    if (!folder) {
        *error =
            "the device registry cannot be used: the runtime directory or its devices "
            "folder is missing, not ours, or writable by others";
        return std::nullopt;
    }
    PublishedSocket published;
    published.path = *folder / name;
    std::optional<sockaddr_un> address = SocketAddress(published.path);
    if (!address) {
        *error = published.path.string() + ": too long for a socket address";
        return std::nullopt;
    }
    if (!ClaimName(published.path, *address, error)) return std::nullopt;
    published.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool bound =
        published.fd >= 0 &&
        bind(published.fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0;
    struct stat info {};
    // The stat after listen records which file bind created, for WithdrawSocket to recognise
    // later.
    if (!bound || listen(published.fd, SOMAXCONN) != 0 ||
        stat(published.path.c_str(), &info) != 0) {
        *error = published.path.string() + ": " + std::strerror(errno);
        // Only a successful bind created the file, so only then is it unlinked.
        if (bound) unlink(published.path.c_str());
        if (published.fd >= 0) close(published.fd);
        return std::nullopt;
    }
    published.device = info.st_dev;
    published.inode = info.st_ino;
    return published;
}

void WithdrawSocket(const PublishedSocket& socket) {
    close(socket.fd);
    struct stat info {};
    if (lstat(socket.path.c_str(), &info) == 0 && info.st_dev == socket.device &&
        info.st_ino == socket.inode)
        unlink(socket.path.c_str());
}

}  // namespace torv::emulator

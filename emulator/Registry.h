// Publishing the camera in the device registry: a listening Unix-domain socket in the
// directory of the camera's interface class.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace torv::emulator {

struct PublishedSocket {
    int fd = -1;  // listening, non-blocking
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
};

// Binds <class directory>/<name>, name being a plain file name. Refuses (empty, *error
// set) when the registry is not usable, the path is too long for a socket, or the name
// is taken by anything but a stale socket, which is replaced.
std::optional<PublishedSocket> PublishSocket(const std::string& name, std::string* error);

// Closes the socket and removes its file, unless someone has replaced the file since.
void WithdrawSocket(const PublishedSocket& socket);

}  // namespace torv::emulator

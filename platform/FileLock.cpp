#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "RuntimeDirectory.h"

namespace torv {

int OpenOwnRegularFile(const char* path) {
    // O_NONBLOCK: a FIFO planted under the name must not block the open.
    int fd = open(path, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::optional<RuntimeLock> RuntimeLock::Acquire(const char* name) {
    std::optional<std::filesystem::path> runtime = RuntimeDirectory();
    if (!runtime) return std::nullopt;
    int fd = OpenOwnRegularFile((*runtime / name).c_str());
    if (fd < 0) return std::nullopt;
    int locked;
    do {
        locked = flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        close(fd);
        return std::nullopt;
    }
    return RuntimeLock(fd);
}

RuntimeLock::~RuntimeLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace torv

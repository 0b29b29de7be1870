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
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::optional<RuntimeLock> RuntimeLock::Acquire(const char* name, LockWaiter& waiter,
                                                LockWaitResult* why) {
    LockWaitResult result{LockWaitEnd::Failed, {}, ENOTDIR};
    int fd = -1;
    if (std::optional<std::filesystem::path> runtime = RuntimeDirectory()) {
        fd = OpenOwnRegularFile((*runtime / name).c_str());
        result = fd < 0 ? LockWaitResult{LockWaitEnd::Failed, {}, errno} : WaitForLock(fd, waiter);
    }
    if (why != nullptr) *why = result;
    if (result.end == LockWaitEnd::Locked) return RuntimeLock(fd);
    if (fd >= 0) close(fd);
    return std::nullopt;
}

std::optional<RuntimeLock> RuntimeLock::Acquire(const char* name) {
    LockWaiter plain;
    return Acquire(name, plain);
}

RuntimeLock::~RuntimeLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace torv

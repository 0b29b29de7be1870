#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace torv {

int OpenOwnRegularFile(int directoryFd, const char* name) {
    // O_NONBLOCK: a FIFO planted under the name must not block the open.
    int fd =
        openat(directoryFd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    // A second name would let the pid written here replace another file's contents.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid() ||
        info.st_nlink != 1) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

std::optional<RuntimeLock> RuntimeLock::Acquire(const RuntimeDirectoryHandle& runtime,
                                                const char* name, LockWaiter& waiter,
                                                LockWaitResult* why) {
    const int fd = OpenOwnRegularFile(runtime.fd(), name);
    const LockWaitResult result =
        fd < 0 ? LockWaitResult{LockWaitEnd::Failed, {}, errno} : WaitForLock(fd, waiter);
    if (why != nullptr) *why = result;
    if (result.end == LockWaitEnd::Locked) return RuntimeLock(fd);
    if (fd >= 0) close(fd);
    return std::nullopt;
}

std::optional<RuntimeLock> RuntimeLock::Acquire(const RuntimeDirectoryHandle& runtime,
                                                const char* name) {
    LockWaiter plain;
    return Acquire(runtime, name, plain);
}

std::optional<LockHolder> RuntimeLockHolder(const char* name) {
    const std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open();
    if (!runtime) return std::nullopt;
    const int fd = openat(runtime->fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<LockHolder> holder;
    // Taken for a moment when free: a waiter looking just then looks again.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) holder = HolderOf(fd);
    close(fd);
    return holder;
}

RuntimeLock::~RuntimeLock() {
    if (fd_ >= 0) close(fd_);
}

}  // namespace torv

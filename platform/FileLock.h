// Advisory locks that keep processes sharing a runtime directory apart.
#pragma once

#include <optional>

#include "LockWait.h"
#include "RuntimeDirectory.h"

namespace torv {

// Held by libVindel for the whole of one camera command, so that the requests of one
// process are never interleaved with another's.
inline constexpr char CameraLockName[] = "camera.lock";
// Held by a program from just before its fetch until it has read chtemp.bmp, so that
// no other process replaces the picture in between. The library never takes it.
inline constexpr char HandOverLockName[] = "chtemp.lock";

// An exclusive flock on <runtime>/<name>, released when the object goes. The file is
// created when missing and never removed; it is used only when it is a regular file of
// the effective user reached without a symbolic link. Its holder's pid is written in it.
class RuntimeLock {
  public:
    // Waits for the lock as WaitForLock does. Empty when the lock file cannot be used
    // (*why then ends Failed), or when the wait ended Busy or Stopped.
    static std::optional<RuntimeLock> Acquire(const RuntimeDirectoryHandle& runtime,
                                              const char* name, LockWaiter& waiter,
                                              LockWaitResult* why = nullptr);
    // With the plain waiter: ended by a signal handled on this thread.
    static std::optional<RuntimeLock> Acquire(const RuntimeDirectoryHandle& runtime,
                                              const char* name);

    RuntimeLock(RuntimeLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RuntimeLock& operator=(RuntimeLock&&) = delete;
    RuntimeLock(const RuntimeLock&) = delete;
    RuntimeLock& operator=(const RuntimeLock&) = delete;
    ~RuntimeLock();

  private:
    explicit RuntimeLock(int fd) : fd_(fd) {}
    int fd_;
};

// The process holding <runtime>/<name> at this moment, looked at through a runtime
// directory opened for it; empty when the lock is free or its file cannot be looked at.
std::optional<LockHolder> RuntimeLockHolder(const char* name);

// Opens name inside the directory directoryFd for reading and writing only when it is a
// regular file of the effective user, not a link and with no other name (hard link); created (mode
// 0600) when missing. -1 otherwise, with errno set (ELOOP for a link, EINVAL for anything that is
// not such a file).
int OpenOwnRegularFile(int directoryFd, const char* name);

}  // namespace torv

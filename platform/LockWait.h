// Waiting for an advisory lock that another process may hold: bounded, ended at once
// by a stop, and able to name the holder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace torv {

// A held lock is waited for at most as long as one driver call may take.
inline constexpr std::chrono::milliseconds LockWaitLimit{30000};
// A wait longer than this is worth telling the user about.
inline constexpr std::chrono::milliseconds LockWaitNotice{1000};

// The process holding a lock, as far as it can be known.
struct LockHolder {
    pid_t pid = 0;     // 0: unknown
    std::string name;  // its command name, when the process could be looked at
    // "process PID (name)", or "another process" when the pid is unknown.
    std::string Describe() const;
};

// The holder of the lock on the open file fd, as the kernel's lock table names it (none
// when it names none); only where that table cannot be read, the pid the holder wrote
// into the file, when that process exists.
LockHolder HolderOf(int fd);

// The waiting side: its clock, its pauses between looks, and what it tells the user.
class LockWaiter {
  public:
    using Clock = std::chrono::steady_clock;
    virtual ~LockWaiter() = default;
    virtual Clock::time_point Now() { return Clock::now(); }
    // Sleeps about length; false when the wait must end now. The plain pause ends the
    // wait when a signal handler ran on this thread meanwhile, as Ctrl-C's does.
    virtual bool Pause(std::chrono::milliseconds length);
    // Told once, when the lock has been held for LockWaitNotice.
    virtual void StillWaiting(const LockHolder& /*holder*/) {}
};

enum class LockWaitEnd { Locked, Busy, Stopped, Failed };

struct LockWaitResult {
    LockWaitEnd end = LockWaitEnd::Failed;
    LockHolder holder;  // when Busy
    int error = 0;      // when Failed: errno
};

// Whether the holder writes its pid into the locked file: not into a file whose
// contents are data of their own (a waiter then finds the holder in the lock table).
enum class PidInFile { Written, Not };

// Takes an exclusive flock on fd, looking again after growing pauses while another
// open file holds it, for at most limit. Once locked, the file holds this process's pid
// (fd must be open for writing) so that a waiter can name it, unless told Not.
LockWaitResult WaitForLock(int fd, LockWaiter& waiter,
                           std::chrono::milliseconds limit = LockWaitLimit,
                           PidInFile pid = PidInFile::Written);

}  // namespace torv

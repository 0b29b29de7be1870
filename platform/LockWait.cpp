#include "LockWait.h"

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

namespace torv {
namespace {

constexpr std::chrono::milliseconds FirstPause{1};
constexpr std::chrono::milliseconds LongestPause{50};

pid_t PidWrittenIn(int fd) {
    char text[24] = {};
    const ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    long pid = 0;
    return std::sscanf(text, "%ld", &pid) == 1 && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// The process the kernel's lock table lists as holding a lock on the file of fd: 0 when
// it lists none, no value when the table cannot be read. Lines read
// "1: FLOCK  ADVISORY  WRITE PID MAJ:MIN:INODE 0 EOF"; a waiter's line has "->" after
// the number, so it does not match.
std::optional<pid_t> PidInLockTable(int fd) {
    struct stat file {};
    std::ifstream table("/proc/locks");
    if (fstat(fd, &file) != 0 || !table) return std::nullopt;
    std::string line;
    while (std::getline(table, line)) {
        long pid = 0;
        unsigned fileMajor = 0, fileMinor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %*s %*s %*s %ld %x:%x:%lu", &pid, &fileMajor,
                        &fileMinor, &inode) == 4 &&
            inode == file.st_ino && fileMajor == major(file.st_dev) &&
            fileMinor == minor(file.st_dev))
            return pid > 0 ? static_cast<pid_t>(pid) : 0;
    }
    return 0;
}

std::string CommandName(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Best effort: a waiter without it falls back on the lock table.
bool WriteOwnPid(int fd) {
    const std::string text = std::to_string(getpid()) + "\n";
    return ftruncate(fd, 0) == 0 &&
           pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

}  // namespace

std::string LockHolder::Describe() const {
    if (pid == 0) return "another process";
    std::string text = "process " + std::to_string(pid);
    if (!name.empty()) text += " (" + name + ")";
    return text;
}

LockHolder HolderOf(int fd) {
    LockHolder holder;
    // The file says what its last holder wrote, which may be stale, reused or made up:
    // the kernel knows, and the file is asked only where the kernel cannot be.
    const std::optional<pid_t> locking = PidInLockTable(fd);
    holder.pid = locking ? *locking : PidWrittenIn(fd);
    if (!locking && holder.pid != 0 && kill(holder.pid, 0) != 0 && errno == ESRCH) holder.pid = 0;
    if (holder.pid != 0) holder.name = CommandName(holder.pid);
    return holder;
}

bool LockWaiter::Pause(std::chrono::milliseconds length) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(length);
    const timespec pause{static_cast<time_t>(seconds.count()),
                         static_cast<long>((length - seconds).count() * 1000000)};
    // An interrupted sleep is a handled signal: the user's stop, not a reason to go on.
    return nanosleep(&pause, nullptr) == 0;
}

LockWaitResult WaitForLock(int fd, LockWaiter& waiter, std::chrono::milliseconds limit,
                           PidInFile pid) {
    const LockWaiter::Clock::time_point start = waiter.Now();
    std::chrono::milliseconds pause = FirstPause;
    bool told = false;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (pid == PidInFile::Written) WriteOwnPid(fd);
            return {LockWaitEnd::Locked, {}, 0};
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return {LockWaitEnd::Failed, {}, errno};
        const auto waited = waiter.Now() - start;
        if (waited >= limit) return {LockWaitEnd::Busy, HolderOf(fd), 0};
        if (!told && waited >= LockWaitNotice) {
            waiter.StillWaiting(HolderOf(fd));
            told = true;
        }
        if (!waiter.Pause(pause)) return {LockWaitEnd::Stopped, {}, 0};
        pause = std::min(pause * 2, LongestPause);
    }
}

}  // namespace torv

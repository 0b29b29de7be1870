/*
 * Waits until a camera appears under the runtime directory's camera class directory. A member is a
 * socket there, identified by name, inode and change time; a camera counts as new when it is not
 * in known_ and accepts a connection. Open only secures the runtime directory or explains why it
 * cannot. Each pass of WaitForNewCamera watches the deepest existing level with inotify, then
 * lists members, forgets those that vanished and probes the new ones. If none answers, it sleeps
 * until a change or a signal. known_ lives across calls, so a camera is reported once until it
 * disappears or is recreated.
 */
#include "CameraRegistryWatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "MessageLanguage.h"
#include "SystemServices.h"
#include "TerminalText.h"

namespace torv {
namespace {

// A descriptor closed when it goes out of scope.
class Descriptor {
  public:
    // Owns fd; a negative value holds nothing, so a failed open can be wrapped unchecked. Copying
    // is deleted to prevent a double close.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A negative parent yields -1, so opening a level below a missing one fails without a system call.
// O_NOFOLLOW refuses a symlink under the name.
int OpenDirectoryIn(int parentFd, const std::string& name) {
    if (parentFd < 0) return -1;
    return openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Sleeps until fd is readable, a signal arrives or timeout (ms, -1: none) passes.
void Sleep(int fd, int timeoutMilliseconds, const sigset_t& waitMask) {
    pollfd watched{fd, POLLIN, 0};
    timespec timeout{timeoutMilliseconds / 1000, (timeoutMilliseconds % 1000) * 1000000L};
    ppoll(&watched, fd >= 0 ? 1 : 0, timeoutMilliseconds < 0 ? nullptr : &timeout, &waitMask);
}

// Answers tries up to 10 times, 100 ms apart: about one second for a new socket's server to start
// listening.
constexpr int ListenWaitSteps = 10;
constexpr int ListenWaitStepMilliseconds = 100;

}  // namespace

std::optional<CameraRegistryWatch> CameraRegistryWatch::Open(std::string* problem) {
    std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open();
    if (!runtime) {
        // The reason where the directory is there but refused; else its name alone.
        *problem = SystemServices().RuntimeDirectoryProblem();
        if (problem->empty())
            *problem = Formatted(cli::TerminalText("the runtime directory %s cannot be used"),
                                 RuntimeDirectoryName().c_str());
        return std::nullopt;
    }
    return CameraRegistryWatch(std::move(*runtime));
}

// Listed through a duplicate so closedir leaves classFd open. Because inode and change time are
// part of a member, a socket recreated under the same name is a different member. A negative
// classFd gives an empty set.
std::set<CameraRegistryWatch::Member> CameraRegistryWatch::Members(int classFd) const {
    std::set<Member> members;
    const int listed = classFd < 0 ? -1 : dup(classFd);
    DIR* directory = listed < 0 ? nullptr : fdopendir(listed);
    if (directory == nullptr) {
        if (listed >= 0) close(listed);
        return members;
    }
    while (const dirent* entry = readdir(directory)) {
        struct stat status {};
        if (fstatat(classFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISSOCK(status.st_mode))
            members.insert(
                {entry->d_name, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec});
    }
    closedir(directory);
    return members;
}

bool CameraRegistryWatch::Answers(int classFd, const Member& member, const sigset_t& waitMask,
                                  const std::function<bool()>& stopRequested) const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = PathThrough(classFd, member.name);
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    for (int step = 0; step < ListenWaitSteps && !stopRequested(); ++step) {
        const Descriptor probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (probe.get() < 0) return false;
        if (connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return true;
        // ECONNREFUSED means the socket is there but nobody listens yet, so it retries. Any other
        // error ends the probe.
        if (errno != ECONNREFUSED) return false;
        Sleep(-1, ListenWaitStepMilliseconds, waitMask);
    }
    return false;
}

CameraRegistryWatch::Event CameraRegistryWatch::WaitForNewCamera(
    const sigset_t& waitMask, const std::function<bool()>& stopRequested) {
    const std::filesystem::path classPath = runtime_.CameraClassName();
    const std::string devicesName = classPath.parent_path().filename().string();
    const std::string className = classPath.filename().string();
    // The SELF flags wake the wait when the watched level itself is removed or moved. IN_ONLYDIR
    // refuses a watch on anything but a directory.
    constexpr uint32_t Changes = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM |
                                 IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    while (!stopRequested()) {
        // The deepest level there is, watched before it is looked at so that nothing made
        // in between is missed: the class directory, or while it is missing the folder it
        // will be made in. A level made or removed wakes the wait, which starts afresh.
        const Descriptor changes(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (changes.get() < 0) return Event::Failed;
        const Descriptor devices(OpenDirectoryIn(runtime_.fd(), devicesName));
        const Descriptor cameras(OpenDirectoryIn(devices.get(), className));
        const int deepest = cameras.get() >= 0   ? cameras.get()
                            : devices.get() >= 0 ? devices.get()
                                                 : runtime_.fd();
        // PathThrough with an empty name names the opened directory itself.
        if (inotify_add_watch(changes.get(), PathThrough(deepest, "").c_str(), Changes) < 0)
            return Event::Failed;
        const std::set<Member> members = Members(cameras.get());
        // Vanished members are forgotten, so one that returns counts as new again.
        std::erase_if(known_, [&](const Member& member) { return !members.contains(member); });
        bool found = false;
        for (const Member& member : members) {
            if (known_.contains(member)) continue;
            // A socket nobody serves (its driver killed) is known from now on, too.
            known_.insert(member);
            // Once one member answers, the remaining new ones are still recorded as known but are
            // not probed.
            found = found || Answers(cameras.get(), member, waitMask, stopRequested);
        }
        if (found) return Event::NewCamera;
        Sleep(changes.get(), -1, waitMask);
    }
    return Event::Stopped;
}

}  // namespace torv

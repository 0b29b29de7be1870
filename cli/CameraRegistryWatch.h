// Waiting for a camera to be registered in the runtime directory: inotify on the
// registry's class directory, and on the folders above it while they do not exist yet.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "RuntimeDirectory.h"

namespace torv {

class CameraRegistryWatch {
  public:
    // Empty with *problem naming the reason when the runtime directory cannot be used.
    static std::optional<CameraRegistryWatch> Open(std::string* problem);

    enum class Event { NewCamera, Stopped, Failed };
    // Returns once a camera answers that was not registered when the last call returned
    // (on the first call: any camera), or when stopRequested() holds after a signal;
    // Failed (errno set) when the registry cannot be watched.
    // Signals are taken only while it sleeps, with waitMask as the signal mask.
    Event WaitForNewCamera(const sigset_t& waitMask, const std::function<bool()>& stopRequested);

  private:
    // A registered socket; a camera published again under the same name is another one.
    struct Member {
        std::string name;
        ino_t inode;
        time_t changedSeconds;
        long changedNanoseconds;
        auto operator<=>(const Member&) const = default;
    };

    explicit CameraRegistryWatch(RuntimeDirectoryHandle runtime) : runtime_(std::move(runtime)) {}
    std::set<Member> Members(int classFd) const;
    // Whether a driver accepts a connection on the member's socket, given it a moment to
    // start listening after it appeared.
    bool Answers(int classFd, const Member& member, const sigset_t& waitMask,
                 const std::function<bool()>& stopRequested) const;

    RuntimeDirectoryHandle runtime_;
    std::set<Member> known_;
};

}  // namespace torv

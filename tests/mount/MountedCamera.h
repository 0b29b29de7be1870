// `torv mount MOUNTPOINT -f` beside a test, and never left mounted after it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TorvRun.h"

namespace torv::testing {

// Why FUSE cannot be used here; empty when it can.
inline std::string FuseUnusable() {
    // Opening /dev/fuse read-write tests access, and the descriptor is closed at once; on failure,
    // strerror(errno) becomes the reason text.
    const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    close(fuse);
    // Root can mount without help, but anyone else needs the fusermount3 helper to be executable.
    if (geteuid() != 0 && access("/usr/bin/fusermount3", X_OK) != 0)
        return "not root, and there is no /usr/bin/fusermount3 to mount with";
    return {};
}

// Checks whether anything is mounted at the path by reading /proc/self/mountinfo.
inline bool Mounted(const std::filesystem::path& mountPoint) {
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string field;
        // Reads up to five space-separated fields of a line, so field ends as the fifth, the mount
        // point, which is compared whole with the path's string.
        for (int i = 0; i < 5 && fields >> field; ++i) {
        }
        if (field == mountPoint.string()) return true;
    }
    return false;
}

// Runs torv mount in the foreground on one mount point and cleans up after it. Unless Wait or End
// has already run, the destructor sends SIGTERM and waits. It then detaches whatever is still
// mounted there.
class MountedCamera {
  public:
    MountedCamera(const std::filesystem::path& logs, std::filesystem::path mountPoint,
                  const std::vector<std::string>& options = {})
        : mountPoint_(std::move(mountPoint)),
          run_(logs, "mount-" + mountPoint_.filename().string(), Arguments(mountPoint_, options)) {}
    ~MountedCamera() {
        if (!ended_) End(SIGTERM);
        // MNT_DETACH unmounts lazily, so a mount point that is still busy leaves the tree anyway.
        if (Mounted(mountPoint_)) umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    MountedCamera(const MountedCamera&) = delete;
    MountedCamera& operator=(const MountedCamera&) = delete;

    // Waits until the folder is mounted, at most 10 s.
    ::testing::AssertionResult Ready() {
        // 1000 polls of 10 ms give the 10 s limit. The mount table is checked before the process,
        // so a process that mounted and then exited still reports success.
        for (int step = 0; step < 1000; ++step) {
            if (Mounted(mountPoint_)) return ::testing::AssertionSuccess();
            int status = 0;
            if (waitpid(run_.Pid(), &status, WNOHANG) == run_.Pid())
                return ::testing::AssertionFailure() << "torv mount ended: " << run_.Errors();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return ::testing::AssertionFailure() << "not mounted after 10 s: " << run_.Errors();
    }
    // Sends the signal and waits for torv mount; its exit status.
    int End(int signal) {
        kill(run_.Pid(), signal);
        return Wait();
    }
    int Wait() {
        // Set before waiting so that the destructor never signals or waits on a process that has
        // already been reaped.
        ended_ = true;
        return run_.Wait();
    }
    std::string Errors() const { return run_.Errors(); }

  private:
    static std::vector<std::string> Arguments(const std::filesystem::path& mountPoint,
                                              const std::vector<std::string>& options) {
        // Options follow -f: mount point /m with options {"x"} gives the arguments mount /m -f x.
        std::vector<std::string> arguments{"mount", mountPoint.string(), "-f"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return arguments;
    }
    // Must stay declared before run_, because members are initialized in declaration order and
    // run_'s initializer reads mountPoint_.
    std::filesystem::path mountPoint_;
    TorvRun run_;
    bool ended_ = false;
};

}  // namespace torv::testing

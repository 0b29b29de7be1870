// A process that holds a lock of the runtime directory and never lets go: stopped.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>

#include "FileLock.h"
#include "TestFiles.h"

namespace torv::testing {

// A process that takes the runtime directory's lock NAME, writing its pid, and stops.
class StoppedLockHolder {
  public:
    explicit StoppedLockHolder(const char* name) {
        pid_ = fork();
        if (pid_ == 0) {
            const std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open();
            const std::optional<RuntimeLock> lock =
                runtime ? RuntimeLock::Acquire(*runtime, name) : std::nullopt;
            if (lock) raise(SIGSTOP);
            _exit(lock ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(waitpid(pid_, &status, WUNTRACED), pid_);
        EXPECT_TRUE(WIFSTOPPED(status)) << "the lock was not taken";
    }
    ~StoppedLockHolder() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // As a waiter names it; the holder is a fork of this process, with its command name.
    std::string Named() const {
        std::string name = ReadText("/proc/self/comm");
        name.pop_back();  // the newline
        return "process " + std::to_string(pid_) + " (" + name + ")";
    }

  private:
    pid_t pid_ = -1;
};

}  // namespace torv::testing

// A torv process running beside a test, its output kept in files.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"

namespace torv::testing {

class TorvRun {
  public:
    TorvRun(const std::filesystem::path& logs, const std::string& name,
            std::vector<std::string> arguments)
        : stdout_(logs / (name + ".out")), stderr_(logs / (name + ".err")) {
        pid_ = fork();
        if (pid_ == 0) {
            if (!std::freopen(stdout_.c_str(), "w", stdout) ||
                !std::freopen(stderr_.c_str(), "w", stderr))
                _exit(127);
            setenv("LC_ALL", "C.UTF-8", 1);  // English, whatever the test's own locale
            unsetenv("LANGUAGE");
            std::vector<char*> argv{const_cast<char*>("torv")};
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(TORV_PROGRAM, argv.data());
            _exit(127);
        }
    }
    ~TorvRun() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    // Its exit status, or -1 when it did not exit normally.
    int Wait() {
        int status = 0;
        if (status_ == -2 || waitpid(pid_, &status, 0) != pid_) return -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }
    // Waits until it printed `lines` saved files (or ended); false when it ended first.
    bool WaitForSaved(size_t lines) {
        while (SavedFiles().size() < lines) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = -2;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    std::vector<std::string> SavedFiles() const {
        std::vector<std::string> lines;
        std::string text = ReadText(stdout_);
        for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
             start = end + 1)
            if (std::string line = text.substr(start, end - start);
                line.find(R"("event":"progress")") == std::string::npos)
                lines.push_back(std::move(line));
        return lines;
    }
    std::string Errors() const { return ReadText(stderr_); }
    pid_t Pid() const { return pid_; }

  private:
    std::filesystem::path stdout_, stderr_;
    pid_t pid_ = -1;
    int status_ = -1;  // -2: reaped while waiting for output
};

}  // namespace torv::testing

// The user's program that a camera run calls at its start, after each saved picture
// and at its end (--hook).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "OptionParser.h"

namespace torv::cli {

// How long a hook may take before it is ended, unless --hook-timeout says otherwise.
inline constexpr int DefaultHookTimeoutSeconds = 60;
// After its SIGTERM, how long a hook that timed out has before SIGKILL.
inline constexpr std::chrono::seconds HookKillGrace{5};

// --hook PROGRAM and --hook-timeout SECONDS, as every camera command takes them.
struct HookOptions {
    std::optional<std::string> program;
    int timeoutSeconds = DefaultHookTimeoutSeconds;
    void AddTo(OptionParser& parser);
    // The exit code of a usage error (an empty program), after saying so.
    std::optional<int> Check(std::string_view command) const;
};

class RunHook {
  public:
    // command names the run in the notices it prints ("save-all").
    RunHook(std::string command, const HookOptions& options)
        : command_(std::move(command)),
          program_(options.program),
          timeout_(std::chrono::seconds(options.timeoutSeconds)) {}
    bool Given() const { return program_.has_value(); }

    // Runs the program without a shell, in a process group of its own, and waits for it,
    // with TORV_ACTION=action and, for a saved picture, TORV_FILE (its absolute path) and
    // TORV_PICTURE (its number) in its environment, and `variables` ("NAME=value") as well;
    // its output goes to stderr. After a second the wait is told on stderr; after the
    // timeout the group is sent SIGTERM, and SIGKILL after HookKillGrace. A stop signal
    // that reaches torv meanwhile is passed on to it. True when there is none or it exited
    // with 0; otherwise *why says what became of it.
    bool Run(const std::string& action, std::string* why,
             const std::vector<std::string>& variables = {}) const;
    bool RunSaved(const std::filesystem::path& file, int picture, std::string* why) const;

  private:
    bool Spawn(const std::string& action, const std::filesystem::path* file, int picture,
               std::string* why, const std::vector<std::string>& extra = {}) const;
    // The child's wait status, or an error's description in *why.
    std::optional<int> Wait(pid_t child, const std::string& action, std::string* why) const;

    std::string command_;
    std::optional<std::string> program_;
    std::chrono::seconds timeout_;
};

}  // namespace torv::cli

// The subcommands of torv. Each takes the arguments after its own name and returns
// the process exit code.
#pragma once

#include <span>
#include <string_view>

namespace torv::cli {

using Arguments = std::span<const std::string_view>;

// The exit codes of every command.
enum ExitCode {
    ExitSuccess = 0,
    ExitFailure = 1,
    ExitUsage = 2,
    ExitNoLibrary = 3,
    ExitNoCamera = 4,
    ExitWriteFailed = 5,
    ExitIncomplete = 6,  // the run went through, but the camera left pictures out
    ExitCameraLost = 7,  // the camera stopped answering (or gave no picture count)
    ExitHookFailed = 8,  // the --hook program failed at the start
    ExitNoRoom = 9,      // the camera's 127 pictures leave no room for the run's end
    ExitInterrupted = 130,
};

struct Command {
    std::string_view name;
    const char* summary;  // Untranslated
    int (*run)(Arguments arguments);
};

int RunStatus(Arguments arguments);
int RunEnhance(Arguments arguments);
int RunEncode(Arguments arguments);
int RunDecode(Arguments arguments);
int RunSaveAll(Arguments arguments);
int RunInterval(Arguments arguments);
int RunMount(Arguments arguments);
int RunWatch(Arguments arguments);

}  // namespace torv::cli

/*
 * Thin wrappers that run a test's command line through the shell and turn the wait status into an
 * exit code.
 */
#include "ShellCommand.h"

#include <sys/wait.h>

#include <cstdlib>

namespace torv::testing {

int RunShellCommand(const std::string& commandLine) {
    const int status = std::system(commandLine.c_str());
    // -1 also covers a command ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunQuietlyIn(const std::filesystem::path& folder, const std::string& commandLine) {
    return RunShellCommand("cd '" + folder.string() + "' && " + commandLine + " >/dev/null 2>&1");
}

}  // namespace torv::testing

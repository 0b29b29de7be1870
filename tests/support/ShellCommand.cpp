#include "ShellCommand.h"

#include <sys/wait.h>

#include <cstdlib>

namespace torv::testing {

int RunQuietlyIn(const std::filesystem::path& folder, const std::string& commandLine) {
    const std::string command = "cd '" + folder.string() + "' && " + commandLine + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace torv::testing

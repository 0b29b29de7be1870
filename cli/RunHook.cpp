#include "RunHook.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "TerminalText.h"

extern char** environ;

namespace torv::cli {
namespace {

constexpr const char* HookVariables[] = {
    "TORV_ACTION=", "TORV_FILE=", "TORV_PICTURE=", "TORV_OUTCOME=",
    "TORV_SAVED=",  "TORV_EXIT=", "TORV_FOLDER="};

// The environment of torv without any of the hook's variables of its own, which the
// run's values replace.
std::vector<std::string> InheritedEnvironment() {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        bool ours = false;
        for (const char* name : HookVariables) ours = ours || variable.starts_with(name);
        if (!ours) variables.emplace_back(variable);
    }
    return variables;
}

std::string Ending(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

bool RunHook::Run(const std::string& action, std::string* why,
                  const std::vector<std::string>& variables) const {
    return Spawn(action, nullptr, 0, why, variables);
}

bool RunHook::RunSaved(const std::filesystem::path& file, int picture, std::string* why) const {
    return Spawn("saved", &file, picture, why);
}

bool RunHook::Spawn(const std::string& action, const std::filesystem::path* file, int picture,
                    std::string* why, const std::vector<std::string>& extra) const {
    if (!program_) return true;
    std::vector<std::string> variables = InheritedEnvironment();
    variables.push_back(HookVariables[0] + action);
    variables.insert(variables.end(), extra.begin(), extra.end());
    if (file != nullptr) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(*file, error);
        variables.push_back(HookVariables[1] + (error ? *file : absolute).string());
        variables.push_back(HookVariables[2] + std::to_string(picture));
    }
    std::vector<char*> environment;
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = *program_;
    char* arguments[] = {program.data(), nullptr};

    // Standard output belongs to the run's results: the hook's goes to stderr.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        *why = program + ": " + TerminalText("cannot be started") + ": " + std::strerror(started);
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            *why = program + ": " + std::strerror(errno);
            return false;
        }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    *why = program + " (" + action + "): " + Ending(status);
    return false;
}

}  // namespace torv::cli

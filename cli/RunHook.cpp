/*
 * Runs the user's --hook program after an action of a run and waits for it under a time limit.
 * Spawn builds the hook's environment from torv's own, minus the TORV_ variables, and adds the
 * run's values. It starts the program in a process group of its own, with its output sent to
 * stderr. Wait then polls for its end: it passes on an interrupt, gives a one-time notice after a
 * second, and sends SIGTERM and then SIGKILL to the group. Any failure comes back as false with
 * the reason in *why.
 */
#include "RunHook.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "MessageLanguage.h"
#include "TerminalJob.h"
#include "TerminalText.h"

extern char** environ;

namespace torv::cli {
namespace {

// Spawn sets only the first three itself. Every name in the list is stripped from the inherited
// environment, so values that torv itself was started with never reach the hook.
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
        // The '=' in each prefix keeps a variable such as "TORV_FILES=x" from matching
        // "TORV_FILE=".
        for (const char* name : HookVariables) ours = ours || variable.starts_with(name);
        if (!ours) variables.emplace_back(variable);
    }
    return variables;
}

std::string Ending(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
    // Reached only for a status that is neither a normal exit nor a signal death.
    return "status " + std::to_string(status);
}

constexpr std::chrono::milliseconds WaitNotice{1000};

// Ready to read when the process has ended; -1 where the kernel has no such descriptor.
int ProcessDescriptor(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// Sleeps until the process ends or for `length`, whichever comes first.
void AwaitEnd(int pidfd, std::chrono::milliseconds length) {
    if (pidfd < 0) {
        // Without a descriptor the wait is at most 20 ms, so the caller's loop checks waitpid that
        // often.
        std::this_thread::sleep_for(std::min(length, std::chrono::milliseconds(20)));
        return;
    }
    pollfd ended{pidfd, POLLIN, 0};
    // The return value is not needed: the caller's loop finds the end through waitpid either way.
    poll(&ended, 1, static_cast<int>(length.count()));
}

}  // namespace

void HookOptions::AddTo(OptionParser& parser) {
    parser.Text("--hook", &program);
    // Accepts a limit from 1 second up to 86400, one day.
    parser.Number("--hook-timeout", TerminalText("the hook's time limit in seconds"), 1, 86400,
                  &timeoutSeconds);
}

std::optional<int> HookOptions::Check(std::string_view command) const {
    // An empty --hook= is refused, while an absent --hook is fine.
    if (program && program->empty())
        return UsageError(command, TerminalText("--hook needs a program"));
    return std::nullopt;
}

std::optional<int> RunHook::Wait(pid_t child, const std::string& action, std::string* why) const {
    using Clock = std::chrono::steady_clock;
    const int pidfd = ProcessDescriptor(child);
    const Clock::time_point start = Clock::now();
    bool told = false, terminated = false, killed = false, signalPassed = false;
    std::optional<int> status;
    while (!status) {
        int got = 0;
        // With WNOHANG the call returns 0 while the child runs, and an EINTR is simply retried on
        // the next turn.
        const pid_t ended = waitpid(child, &got, WNOHANG);
        if (ended < 0 && errno != EINTR) {
            *why = *program_ + ": " + std::strerror(errno);
            break;
        }
        if (ended == child) {
            status = got;
            break;
        }
        const Clock::duration waited = Clock::now() - start;
        if (InterruptRequest::Requested() && !signalPassed) {
            // As a terminal's Ctrl-C would reach it, were it in the terminal's group.
            kill(-child,
                 InterruptRequest::Signal() == SIGPIPE ? SIGTERM : InterruptRequest::Signal());
            signalPassed = true;
        }
        if (!told && waited >= WaitNotice) {
            std::fprintf(stderr, "%s\n",
                         Formatted(TerminalText("torv %s: waiting for the hook %s (%s)..."),
                                   command_.c_str(), program_->c_str(), action.c_str())
                             .c_str());
            told = true;
        }
        if (!terminated && waited >= timeout_) {
            kill(-child, SIGTERM);
            terminated = true;
        }
        // SIGKILL follows only HookKillGrace after the SIGTERM. The loop still runs until waitpid
        // reaps the child.
        if (terminated && !killed && waited >= timeout_ + HookKillGrace) {
            kill(-child, SIGKILL);
            killed = true;
        }
        AwaitEnd(pidfd, std::chrono::milliseconds(100));
    }
    if (pidfd >= 0) close(pidfd);
    // A hook ended after SIGTERM counts as timed out even if it then exits with status 0.
    if (status && terminated) {
        *why = *program_ + " (" + action + "): " +
               Formatted(TerminalText("ended after %d s, its time limit (--hook-timeout)"),
                         static_cast<int>(timeout_.count()));
        return std::nullopt;
    }
    return status;
}

bool RunHook::Run(const std::string& action, std::string* why,
                  const std::vector<std::string>& variables) const {
    return Spawn(action, nullptr, 0, why, variables);
}

bool RunHook::RunSaved(const std::filesystem::path& file, int picture, std::string* why) const {
    return Spawn("saved", &file, picture, why);
}

bool RunHook::Spawn(const std::string& action, const std::filesystem::path* file, int picture,
                    std::string* why, const std::vector<std::string>& extra) const {
    // With no hook configured, there is nothing to run and the result is success.
    if (!program_) return true;
    std::vector<std::string> variables = InheritedEnvironment();
    variables.push_back(HookVariables[0] + action);
    variables.insert(variables.end(), extra.begin(), extra.end());
    if (file != nullptr) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(*file, error);
        // If the path cannot be made absolute, the path as given is used.
        variables.push_back(HookVariables[1] + (error ? *file : absolute).string());
        variables.push_back(HookVariables[2] + std::to_string(picture));
    }
    std::vector<char*> environment;
    // The pointers are taken only after the last push_back: a later growth of the vector could
    // move the strings and leave them pointing at freed storage.
    for (std::string& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = *program_;
    // The hook gets its own name as argv[0] and no arguments; everything else reaches it through
    // the environment.
    char* arguments[] = {program.data(), nullptr};

    // Standard output belongs to the run's results: the hook's goes to stderr.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's file descriptor 1 becomes a copy of descriptor 2.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    // A group of its own, so that a hook that times out is ended with whatever it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 puts the child in a new group whose id is its own pid, which the negative kill calls
    // in Wait depend on.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int started =
        posix_spawnp(&child, program.c_str(), &actions, &attributes, arguments, environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        *why = program + ": " + TerminalText("cannot be started") + ": " + std::strerror(started);
        return false;
    }
    const std::optional<int> status = Wait(child, action, why);
    // Wait has already set *why.
    if (!status) return false;
    // Only exit status 0 counts as success; a non-zero exit or death by signal is reported through
    // Ending.
    if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return true;
    *why = program + " (" + action + "): " + Ending(*status);
    return false;
}

}  // namespace torv::cli

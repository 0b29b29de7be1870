/*
 * Runs another command of this same program by spawning /proc/self/exe with the given arguments in
 * a fresh process group, its stdout connected to a close-on-exec pipe. The parent reads that pipe
 * until end of file and splits the bytes at newlines for onLine. While it waits, ppoll applies the
 * caller's signal mask, so a signal interrupts the wait and the stop request is checked again; a
 * requested stop reaches the child as one SIGINT. Once the pipe closes, the child is reaped and
 * its wait status becomes the return value.
 */
#include "ChildCommand.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace torv::cli {
namespace {

// The spawn settings of a child that starts afresh: its own process group (a Ctrl-C on
// the terminal reaches only this process, which passes it on once), no signal blocked,
// every handled one back to its default.
class FreshProcess {
  public:
    FreshProcess() {
        posix_spawnattr_init(&attributes_);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &all);
        // A process group of 0 makes the child the leader of a new group whose id is its own pid.
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setflags(
            &attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~FreshProcess() { posix_spawnattr_destroy(&attributes_); }
    FreshProcess(const FreshProcess&) = delete;
    FreshProcess& operator=(const FreshProcess&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

pid_t Start(const std::vector<std::string>& arguments, int output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only the duplicate on stdout survives exec; the pipe's own descriptor was opened
    // close-on-exec and is closed in the child.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // The child sees an ordinary command line: arguments {"status"} become argv "torv", "status".
    std::vector<std::string> words{"torv"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must stay unchanged until posix_spawn has
    // returned.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const FreshProcess fresh;
    pid_t child = -1;
    // posix_spawn reports failure by its return value, not by errno, so child is reset to -1 here.
    if (posix_spawn(&child, "/proc/self/exe", &actions, fresh.get(), argv.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

}  // namespace

int RunChildCommand(const std::vector<std::string>& arguments, const sigset_t& waitMask,
                    const std::function<bool()>& stopRequested,
                    const std::function<void(const std::string&)>& onLine) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    const pid_t child = Start(arguments, pipeEnds[1]);
    // The parent drops its write end, so read reports end of file once the child side closes
    // stdout; if the parent kept it open, the loop would never end.
    close(pipeEnds[1]);
    if (child < 0) {
        close(pipeEnds[0]);
        return -1;
    }
    std::string pending;
    bool stopSent = false;
    for (;;) {
        if (!stopSent && stopRequested()) {
            kill(child, SIGINT);
            stopSent = true;
        }
        pollfd output{pipeEnds[0], POLLIN, 0};
        if (ppoll(&output, 1, nullptr, &waitMask) < 0) {
            if (errno == EINTR) continue;  // a signal: look at the stop request again
            break;
        }
        char buffer[4096];
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // A count of 0 is end of file, when the child closed its stdout; any other read error also
        // ends reading.
        if (got <= 0) break;
        pending.append(buffer, static_cast<size_t>(got));
        // For example, pending "a\nb" yields onLine("a") and keeps "b" until more bytes or the end
        // arrive.
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            onLine(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    close(pipeEnds[0]);
    // A last line with no closing newline is still delivered.
    if (!pending.empty()) onLine(pending);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // For example, a child ended by SIGINT (2) gives 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace torv::cli

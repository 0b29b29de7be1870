/*
 * Runs torv-camera as child processes of the test and keeps each one's pid and stderr file in
 * children_, in start order. Start builds the command line and spawns the program with stdout on a
 * pipe and stderr in a file under the runtime directory. It succeeds only when the first stdout
 * line announces serving, and the rest of that line becomes socketPath_. Stop, Signal, Kill and
 * KillFirst then act on children_. The destructor calls Stop, so cameras still listed get SIGTERM
 * and are waited for.
 */
#include "EmulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Passed to posix_spawn so the camera inherits this process's environment, including the
// TORV_RUNTIME_DIR that runtime_ set.
extern char** environ;

namespace torv::testing {
namespace {

constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr auto StopTimeout = std::chrono::seconds(10);
// The rest of a first line after this prefix is taken as the socket path: "torv-camera: serving
// /r/a.sock" gives "/r/a.sock".
constexpr std::string_view ServingPrefix = "torv-camera: serving ";

// Waits for the child to end; its exit status, or -1 when it had to be killed or
// did not exit normally.
int WaitFor(pid_t pid, std::chrono::steady_clock::duration timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child still runs, so the loop polls every 5 ms; a negative
        // result, such as for a pid already reaped, ends it with -1.
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The blocking wait reaps the killed child so it does not stay a zombie.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Reads the first line the child writes to fd, within the deadline; empty when the
// child closes its output or the time runs out.
std::string ReadFirstLine(int fd, std::chrono::steady_clock::time_point deadline) {
    std::string line;
    while (line.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watched{fd, POLLIN, 0};
        // The remaining time is recomputed on each pass, so several partial reads share one
        // deadline; a poll timeout or error ends the loop.
        if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) break;
        char chunk[256];
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        line.append(chunk, static_cast<size_t>(got));
    }
    // Without a newline, find gives npos and the text read so far is returned whole; bytes after
    // the first newline are dropped.
    return line.substr(0, line.find('\n'));
}

}  // namespace

// store_ is built from runtime_.path(), which works because runtime_ is declared before store_;
// create_directory throws if the folder cannot be made.
EmulatorProcess::EmulatorProcess() : store_(runtime_.path() / "store") {
    std::filesystem::create_directory(store_);
}

EmulatorProcess::~EmulatorProcess() { Stop(); }

::testing::AssertionResult EmulatorProcess::Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {Program().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    bool ownStore = false;
    // Any argument beginning with --store counts, so --store=x also keeps the default store from
    // being added.
    for (const std::string& argument : arguments) ownStore |= argument.starts_with("--store");
    if (!ownStore) command.insert(command.end(), {"--store", store_.string()});
    std::vector<char*> argv;
    // argv points into the strings of command, which must stay unchanged until posix_spawn has
    // run.
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);

    Child child{0, runtime_.path() / ("camera-stderr-" + std::to_string(children_.size()))};
    int output[2];
    // O_CLOEXEC keeps both ends out of other spawned programs; the dup2 action gives the camera
    // its own stdout copy without that flag.
    if (pipe2(output, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "pipe failed";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, child.stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn does no PATH search on argv[0] and reports failure as a returned error number,
    // not through errno.
    int spawned = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so ReadFirstLine sees end of file once the camera exits.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return ::testing::AssertionFailure()
               << "cannot start " << argv[0] << ": " << strerror(spawned);
    }
    children_.push_back(child);
    std::string line = ReadFirstLine(output[0], std::chrono::steady_clock::now() + StartTimeout);
    close(output[0]);
    if (!line.starts_with(ServingPrefix)) {
        // A camera that did not announce serving is killed, reaped and taken off children_ before
        // its stderr is read for the message.
        kill(child.pid, SIGKILL);
        int status = WaitFor(child.pid, StopTimeout);
        children_.pop_back();
        return ::testing::AssertionFailure()
               << "torv-camera did not start serving (exit status " << status << ", first line \""
               << line << "\"); its stderr: " << ChildErrors(child);
    }
    // socketPath_ changes only here, so a failed Start leaves the previous camera's path.
    socketPath_ = line.substr(ServingPrefix.size());
    return ::testing::AssertionSuccess();
}

bool EmulatorProcess::Stop(int signal) {
    bool clean = true;
    // Every camera gets the signal before any wait, so they shut down side by side; clean turns
    // false if any exits non-zero or has to be killed.
    for (const Child& child : children_) kill(child.pid, signal);
    for (const Child& child : children_) clean &= WaitFor(child.pid, StopTimeout) == 0;
    children_.clear();
    return clean;
}

void EmulatorProcess::Signal(int signal) {
    for (const Child& child : children_) kill(child.pid, signal);
}

void EmulatorProcess::Kill() {
    for (const Child& child : children_) kill(child.pid, SIGKILL);
    for (const Child& child : children_) WaitFor(child.pid, StopTimeout);
    children_.clear();
}

void EmulatorProcess::KillFirst() {
    if (children_.empty()) return;
    // front() is the earliest started camera still listed.
    kill(children_.front().pid, SIGKILL);
    WaitFor(children_.front().pid, StopTimeout);
    children_.erase(children_.begin());
}

std::string EmulatorProcess::ChildErrors(const Child& child) const {
    std::ifstream file(child.stderrFile);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace torv::testing

/*
 * Shows a desktop notification by spawning notify-send, or gdbus calling the notifications service
 * when notify-send cannot be spawned, and only when a session bus seems reachable. Spawned
 * notifiers are never waited for in blocking mode; their pids are kept and reaped without blocking
 * at the next Show and on destruction.
 */
#include "DesktopNotices.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace torv::cli {
namespace {

// Whether a desktop session's bus can be reached: the address it publishes, or the
// per-user bus socket.
bool SessionBusThere() {
    // A non-empty bus address counts as a reachable bus without any further check.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    // The per-user bus must exist as a socket; a missing XDG_RUNTIME_DIR or any other kind of file
    // means no bus.
    return runtime != nullptr && *runtime != '\0' &&
           stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

}  // namespace

void DesktopNotices::Show(const std::string& summary, const std::string& body) {
    Reap();
    if (!SessionBusThere()) return;
    const std::vector<std::string> notifiers[] = {
        {"notify-send", "--app-name=torv", "--icon=torvtool", summary, body},
        {"gdbus", "call", "--session", "--dest=org.freedesktop.Notifications",
         "--object-path=/org/freedesktop/Notifications",
         "--method=org.freedesktop.Notifications.Notify", "torv", "0", "torvtool", summary, body,
         "[]", "{}", "10000"},
    };
    // What they say (gdbus its answer, or that no service is there) is of no use here.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Stdout is opened on /dev/null and stderr is then duplicated from it, so both of the
    // notifier's outputs go there.
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
    // Each word list is copied, because argv needs mutable char pointers and the array is const.
    for (std::vector<std::string> words : notifiers) {
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t notifier = -1;
        // posix_spawnp searches PATH; if the spawn fails, for example because the program is
        // absent, the next notifier is tried, and the first success stops the loop.
        if (posix_spawnp(&notifier, argv[0], &quiet, nullptr, argv.data(), environ) == 0) {
            running_.push_back(notifier);
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
}

void DesktopNotices::Reap() {
    // waitpid gives the pid once the child has ended, or -1 when it cannot be waited for, and both
    // drop the entry; 0 means it is still running, and it stays.
    std::erase_if(running_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

}  // namespace torv::cli

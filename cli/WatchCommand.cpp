// torv watch: saves the new pictures of each camera as it is connected.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CameraRegistryWatch.h"
#include "ChildCommand.h"
#include "Commands.h"
#include "ImageFile.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "SavedPictureIndex.h"
#include "TerminalText.h"

extern char** environ;

namespace torv::cli {
namespace {

void PrintWatchHelp() {
    std::printf(
        TerminalText(
            "Usage: torv watch [DIR] [--bmp] [--quality N] [--tone] [--saturation] [--sxga]\n"
            "                  [--json] [--hook PROGRAM] [--verbose]\n"
            "Waits for a camera to be connected, saves its new pictures into DIR (default:\n"
            "the current directory) as torv save-all --new does, then waits for that camera\n"
            "to go and for the next one. The pictures saved before are remembered in\n"
            "DIR/%s, so a camera connected again gives only the pictures\n"
            "taken since. The options are save-all's; --hook runs for each run's start,\n"
            "saved pictures and end. With --json, stdout has one JSON object per line: a\n"
            "\"connected\" event before each run, then the run's own lines.\n"
            "A run that saved pictures is also told as a desktop notification when a\n"
            "session bus and notify-send (or gdbus) are there.\n"
            "Ctrl-C or SIGTERM ends it: at once while it waits, after the picture in hand\n"
            "during a run.\n"
            "Exit status: 0 ended by a signal, 1 the camera registry cannot be watched,\n"
            "2 usage, 3 libVindel.so cannot be loaded.\n"),
        SavedPictureIndexName);
}

volatile sig_atomic_t stopSignal = 0;

void OnStop(int signal) { stopSignal = signal; }

bool StopRequested() { return stopSignal != 0; }

// SIGINT, SIGTERM and SIGHUP end the watch. They are blocked but while it sleeps, so
// that one arriving between a look at the flag and the sleep still wakes the sleep.
class StopSignals {
  public:
    StopSignals() {
        sigset_t stops;
        sigemptyset(&stops);
        struct sigaction action {};
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        for (int signal : Signals) {
            sigaddset(&stops, signal);
            sigaction(signal, &action, nullptr);
        }
        sigprocmask(SIG_BLOCK, &stops, &previous_);
        waitMask_ = previous_;
        for (int signal : Signals) sigdelset(&waitMask_, signal);
    }
    ~StopSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    const sigset_t& WaitMask() const { return waitMask_; }

  private:
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t previous_;
    sigset_t waitMask_;
};

// Whether a desktop session's bus can be reached: the address it publishes, or the
// per-user bus socket.
bool SessionBusThere() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    return runtime != nullptr && *runtime != '\0' &&
           stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

// A desktop notification through notify-send or else gdbus, when there is a session bus
// and one of them; never waited for, so a slow notification service cannot hold the watch.
class DesktopNotices {
  public:
    ~DesktopNotices() { Reap(); }
    void Show(const std::string& summary, const std::string& body) {
        Reap();
        if (!SessionBusThere()) return;
        const std::vector<std::string> notifiers[] = {
            {"notify-send", "--app-name=torv", "--icon=torvtool", summary, body},
            {"gdbus", "call", "--session", "--dest=org.freedesktop.Notifications",
             "--object-path=/org/freedesktop/Notifications",
             "--method=org.freedesktop.Notifications.Notify", "torv", "0", "torvtool", summary,
             body, "[]", "{}", "10000"},
        };
        // What they say (gdbus its answer, or that no service is there) is of no use here.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);
        for (std::vector<std::string> words : notifiers) {
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            pid_t notifier = -1;
            if (posix_spawnp(&notifier, argv[0], &quiet, nullptr, argv.data(), environ) == 0) {
                running_.push_back(notifier);
                break;
            }
        }
        posix_spawn_file_actions_destroy(&quiet);
    }

  private:
    void Reap() {
        std::erase_if(running_, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    }
    std::vector<pid_t> running_;
};

struct WatchOptions {
    std::string directory;
    bool json = false;
    std::vector<std::string> saveAll;  // the arguments of each run
};

// What a run's JSON lines told, passed on as save-all would show it.
struct RunOutcome {
    int saved = 0;
    std::string folder;
};

void Relay(const std::string& line, bool json, RunOutcome& outcome) {
    if (json) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) return;
    const auto exact = [&](const std::string& key) {
        if (const auto bytes = event.find(key + "_bytes"); bytes != event.end()) {
            const std::vector<uint8_t> raw = bytes->get<std::vector<uint8_t>>();
            return std::string(raw.begin(), raw.end());
        }
        return event.value(key, std::string());
    };
    const std::string kind = event.value("event", std::string());
    if (kind == "saved" && !json) {
        std::printf("%s\n", exact("path").c_str());
        std::fflush(stdout);
    }
    if (kind == "end") {
        outcome.saved = event.value("saved", 0);
        outcome.folder = exact("folder");
    }
}

}  // namespace

int RunWatch(Arguments arguments) {
    WatchOptions options;
    bool bmp = false, tone = false, saturation = false, sxga = false, verbose = false;
    std::optional<int> quality;
    std::optional<std::string> hook;
    OptionParser parser("watch", PrintWatchHelp);
    parser.Flag("--bmp", &bmp);
    parser.Flag("--tone", &tone);
    parser.Flag("--saturation", &saturation);
    parser.Flag("--sxga", &sxga);
    parser.Flag("--json", &options.json);
    parser.Flag("--verbose", &verbose);
    parser.Text("--hook", &hook);
    parser.Number("--quality", TerminalText("the quality"), MinJpegQuality, MaxJpegQuality,
                  &quality);
    std::vector<std::string> operands;
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (const std::optional<int> exit = TakeDirectory("watch", operands, &options.directory))
        return *exit;
    options.saveAll = {"save-all", "--new", "--json", "--", options.directory};
    const auto pass = [&](bool chosen, const char* option) {
        if (chosen) options.saveAll.insert(options.saveAll.begin() + 3, option);
    };
    pass(bmp, "--bmp");
    pass(tone, "--tone");
    pass(saturation, "--saturation");
    pass(sxga, "--sxga");
    pass(verbose, "--verbose");
    if (quality)
        options.saveAll.insert(options.saveAll.begin() + 3,
                               "--quality=" + std::to_string(*quality));
    if (hook) options.saveAll.insert(options.saveAll.begin() + 3, {"--hook", *hook});

    const StopSignals stops;
    std::string problem;
    std::optional<CameraRegistryWatch> registry = CameraRegistryWatch::Open(&problem);
    if (!registry) {
        std::fprintf(stderr, "torv watch: %s\n", problem.c_str());
        return ExitFailure;
    }
    DesktopNotices notices;
    std::fprintf(stderr, TerminalText("torv watch: waiting for a camera (Ctrl-C ends)\n"));
    for (;;) {
        switch (registry->WaitForNewCamera(stops.WaitMask(), StopRequested)) {
            case CameraRegistryWatch::Event::Stopped:
                return ExitSuccess;
            case CameraRegistryWatch::Event::Failed:
                std::perror("torv watch: the camera registry cannot be watched");
                return ExitFailure;
            case CameraRegistryWatch::Event::NewCamera:
                break;
        }
        std::fprintf(stderr,
                     TerminalText("torv watch: a camera is connected; saving its new "
                                  "pictures into %s\n"),
                     options.directory.c_str());
        if (options.json) {
            std::printf("%s\n", nlohmann::json({{"event", "connected"}}).dump().c_str());
            std::fflush(stdout);
        }
        RunOutcome outcome;
        const int exit =
            RunChildCommand(options.saveAll, stops.WaitMask(), StopRequested,
                            [&](const std::string& line) { Relay(line, options.json, outcome); });
        if (outcome.saved > 0)
            notices.Show(TerminalText("TORV camera"),
                         Formatted(TerminalText("%d new picture saved in %s",
                                                "%d new pictures saved in %s", outcome.saved),
                                   outcome.saved, outcome.folder.c_str()));
        if (StopRequested()) return ExitSuccess;
        if (exit == ExitNoLibrary || exit == ExitUsage || exit < 0)
            return exit < 0 ? ExitFailure : exit;
        std::fprintf(stderr, TerminalText("torv watch: waiting for the next camera\n"));
    }
}

}  // namespace torv::cli

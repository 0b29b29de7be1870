// torv watch: saves the new pictures of each camera as it is connected.
#include <signal.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CameraRegistryWatch.h"
#include "ChildCommand.h"
#include "Commands.h"
#include "DesktopNotices.h"
#include "ImageFile.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "RunHook.h"
#include "SavedPictureIndex.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

// The text is a printf format, and its %s takes SavedPictureIndexName.
void PrintWatchHelp() {
    std::printf(
        TerminalText(
            "Usage: torv watch [DIR] [--bmp] [--quality N] [--tone] [--saturation] [--sxga]\n"
            "                  [--json] [--hook PROGRAM] [--hook-timeout SECONDS] [--verbose]\n"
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

// Holds the number of the signal that asked to stop, or 0. As a volatile sig_atomic_t, the
// handler's write is seen by the waiting code.
volatile sig_atomic_t stopSignal = 0;

// The handler only records the signal; all work on it happens in the main loop.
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
        // Each handler is installed before the signal is blocked; a signal arriving in between
        // only sets the flag, which the loop checks.
        for (int signal : Signals) {
            sigaddset(&stops, signal);
            sigaction(signal, &action, nullptr);
        }
        sigprocmask(SIG_BLOCK, &stops, &previous_);
        // The previous mask with the stop signals opened; the waits below use it while they sleep,
        // so a signal can interrupt only the sleep.
        waitMask_ = previous_;
        for (int signal : Signals) sigdelset(&waitMask_, signal);
    }
    // Only the signal mask is restored; the handlers stay installed.
    ~StopSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    const sigset_t& WaitMask() const { return waitMask_; }

  private:
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
    sigset_t previous_;
    sigset_t waitMask_;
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
        // In JSON mode, each line from the child is passed through unchanged and flushed before it
        // is parsed.
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    // With exceptions off, a line that is not JSON parses to a discarded value, which is_object
    // rejects.
    const nlohmann::json event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) return;
    // A key_bytes array, when present, rebuilds the exact bytes of a name that may not be valid
    // UTF-8. Example: {"path_bytes":[97,255]} gives "a\xff"; otherwise the plain string value is
    // used, or an empty one.
    const auto exact = [&](const std::string& key) {
        if (const auto bytes = event.find(key + "_bytes"); bytes != event.end()) {
            const std::vector<uint8_t> raw = bytes->get<std::vector<uint8_t>>();
            return std::string(raw.begin(), raw.end());
        }
        return event.value(key, std::string());
    };
    const std::string kind = event.value("event", std::string());
    // Without --json, stdout gets only the saved paths, one per line.
    if (kind == "saved" && !json) {
        std::printf("%s\n", exact("path").c_str());
        std::fflush(stdout);
    }
    // The end event's count and folder feed the desktop notice after the run.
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
    HookOptions hook;
    OptionParser parser("watch", PrintWatchHelp);
    parser.Flag("--bmp", &bmp);
    parser.Flag("--tone", &tone);
    parser.Flag("--saturation", &saturation);
    parser.Flag("--sxga", &sxga);
    parser.Flag("--json", &options.json);
    parser.Flag("--verbose", &verbose);
    hook.AddTo(parser);
    parser.Number("--quality", TerminalText("the quality"), MinJpegQuality, MaxJpegQuality,
                  &quality);
    std::vector<std::string> operands;
    // Each check returns an exit status when the command must stop here, such as after --help or a
    // bad option.
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (const std::optional<int> exit = hook.Check("watch")) return *exit;
    if (const std::optional<int> exit = TakeDirectory("watch", operands, &options.directory))
        return *exit;
    // Each run is save-all --new, told in JSON lines that this command reads and passes on.
    options.saveAll = {"save-all", "--new", "--json"};
    const std::pair<bool, const char*> flags[] = {{bmp, "--bmp"},
                                                  {tone, "--tone"},
                                                  {saturation, "--saturation"},
                                                  {sxga, "--sxga"},
                                                  {verbose, "--verbose"}};
    for (const auto& [chosen, flag] : flags)
        if (chosen) options.saveAll.push_back(flag);
    if (quality) options.saveAll.push_back("--quality=" + std::to_string(*quality));
    if (hook.program)
        options.saveAll.insert(
            options.saveAll.end(),
            {"--hook", *hook.program, "--hook-timeout=" + std::to_string(hook.timeoutSeconds)});
    // "--" keeps a directory whose name starts with '-' from being read as an option.
    options.saveAll.insert(options.saveAll.end(), {"--", options.directory});

    // The stop signals are taken over before the registry is opened and stay taken for the whole
    // watch, including the runs.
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
        // The wait returns Stopped when StopRequested reports a signal.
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
        // The notice is shown even when the run ended on a signal, because the stop is checked
        // after it.
        if (outcome.saved > 0)
            notices.Show(TerminalText("TORV camera"),
                         Formatted(TerminalText("%d new picture saved in %s",
                                                "%d new pictures saved in %s", outcome.saved),
                                   outcome.saved, outcome.folder.c_str()));
        if (StopRequested()) return ExitSuccess;
        // Only these exits end the watch, a negative one as ExitFailure; any other failed run goes
        // back to waiting for the next camera.
        if (exit == ExitNoLibrary || exit == ExitUsage || exit < 0)
            return exit < 0 ? ExitFailure : exit;
        std::fprintf(stderr, TerminalText("torv watch: waiting for the next camera\n"));
    }
}

}  // namespace torv::cli

/*
 * Runs timed shooting from the terminal. It parses the options and the ends, and refuses to start
 * when the start hook fails, the camera is absent or gives no count, or the ends need more room
 * than the camera has. It then drives IntervalShooting through a view that stands in for the
 * dialog: the loop sleeps until each moment the schedule gives, runs one step, counts the result,
 * and stops at the schedule's end, on Ctrl-C, when the camera no longer answers, or when the
 * shooting turns its timer off. The outcome and exit code come from how the loop ended, or else
 * from the last step, and go to the report's end.
 */
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "ImageFile.h"
#include "IntervalSchedule.h"
#include "IntervalShooting.h"
#include "JobTexts.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "RunReport.h"
#include "TerminalJob.h"
#include "TerminalServices.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintIntervalHelp() {
    // The values fill the placeholders in order: the interval's range and default, then the JPEG
    // quality default.
    std::printf(
        TerminalText(
            "Usage: torv interval [DIR] [--every SECONDS] [--now] [--frames N]\n"
            "                     [--until HH:MM[:SS] | --for DURATION] [--bmp] [--quality N]\n"
            "                     [--json] [--hook PROGRAM] [--hook-timeout SECONDS] [--quiet]\n"
            "                     [--verbose]\n"
            "Makes the camera take a picture every SECONDS and saves each new picture in DIR\n"
            "as YYYY年MM月DD日hh時mm分ss秒mmm.jpg, named after the time of the shot. The first\n"
            "picture is taken one interval after the start (at once with --now). The run ends\n"
            "on Ctrl-C, SIGTERM or SIGHUP (after the current shot), at the end given, or by\n"
            "itself once the camera held 127 pictures before a shot, whichever comes first.\n"
            "Every picture stays in the camera: a run whose end needs more shots than the\n"
            "camera has room for (torv status tells) is refused before its first shot.\n\n"
            "  DIR              target directory (default: the current directory)\n"
            "  --every SECONDS  interval, %d to %d seconds (default %d)\n"
            "  --now            the first shot at the start\n"
            "  --frames N       end after N saved pictures\n"
            "  --until HH:MM[:SS]  take no shot after this local time of today\n"
            "  --for DURATION   take no shot after this long, e.g. 90s, 15m, 2h, 1h30m\n"
            "  --bmp            save 24-bit BMP files instead of JPEG\n"
            "  --quality N      JPEG quality, 1 to 100 (default %d)\n"
            "  --json           one JSON object per line on stdout: each saved picture\n"
            "                   (number, path, bytes, format), then the end (outcome, saved,\n"
            "                   skipped, exit, folder); torv(1) describes every field\n"
            "  --hook PROGRAM   run PROGRAM (no shell) at the start, after each saved picture\n"
            "                   and at the end, with TORV_ACTION=start|saved|stop, and\n"
            "                   TORV_FILE and TORV_PICTURE for a saved one; its output goes to\n"
            "                   stderr\n"
            "  --hook-timeout SECONDS  end a hook still running after SECONDS (SIGTERM, then\n"
            "                   SIGKILL 5 s later) and count it as failed (default 60)\n"
            "  --quiet          no progress on stderr, only messages (for logs)\n"
            "  --verbose        show the camera library's diagnostic lines (on stderr)\n\n"
            "Progress goes to stderr, the path of each saved file to stdout. A JPEG carries\n"
            "the moment of its shot in its Exif tags and as its modification time. A shot is\n"
            "saved only when the camera's count grew by exactly that one picture: a step\n"
            "during which another program also took one saves nothing and is counted as\n"
            "failed (the run goes on).\n"
            "A lock another process holds on the camera or its hand-over file is waited for\n"
            "at most 30 s.\n"
            "Exit status: 0 the run ended (Ctrl-C, its end, or the 127-picture limit when no\n"
            "end was given), 1 a fetched picture could not be read or handed over (its lock\n"
            "file unusable, or kept by another process, or a shot taken could not be\n"
            "fetched), 2 usage (also an end in the past or before the first shot),\n"
            "3 libVindel.so cannot be loaded, 4 no camera at the start, 5 the directory or a\n"
            "file cannot be written, 7 the camera stopped answering (checked after each shot\n"
            "that brought no picture) or gave no count, 8 the start hook failed, 9 the camera\n"
            "had no room: it was full, the end given needs more shots than its room\n"
            "(refused, nothing shot), or the 127-picture limit came before the end given,\n"
            "141 a reader of standard output went away.\n"),
        MinIntervalSeconds, MaxIntervalSeconds, DefaultIntervalSeconds, DefaultJpegQuality);
}

// The settings that the view hands to the shooting when asked; jpeg is set from --bmp after
// parsing.
struct IntervalOptions {
    std::string directory;
    bool jpeg = true;
    int quality = DefaultJpegQuality;
    int seconds = DefaultIntervalSeconds;
};

// The IntervalView that the shooting talks to. Window, caption and input calls do nothing here.
// The timer state is only stored, so that the main loop can read whether the run still goes on.
// The shooting label goes to the status line, and saved pictures go to the report.
class TerminalIntervalView : public IntervalView {
  public:
    TerminalIntervalView(const IntervalOptions& options, TerminalStatus& status, RunReport& report)
        : options_(options), status_(status), report_(report) {}
    // run_ starts null and ProcessEvents uses it, so Attach has to come before the shooting can
    // call back; RunInterval attaches right after it builds the run and before StartStop.
    void Attach(IntervalShooting& run) { run_ = &run; }

    // This is the main loop's condition: the run stays alive while the shooting keeps the timer
    // enabled.
    bool TimerEnabled() override { return timerEnabled_; }
    void SetTimerEnabled(bool enabled) override { timerEnabled_ = enabled; }
    void SetTimerInterval(std::chrono::milliseconds interval) override { interval_ = interval; }
    std::chrono::milliseconds Interval() const { return interval_; }
    void SetInputsEnabled(bool) override {}
    void SetStartCaption(const std::string&) override {}
    void SetCaption(const std::string&) override {}
    void SetFontColour(uint32_t) override {}
    std::string Directory() override { return options_.directory; }
    bool JpegChosen() override { return options_.jpeg; }
    int Quality() override { return options_.quality; }
    int IntervalSeconds() override { return options_.seconds; }
    void OpenShootingWindow() override {}
    void SetShootingLabel(const std::string& text) override { status_.SetLabel(text); }
    void ShowShootingPicture(const Picture&) override {}
    void CloseShootingWindow() override { status_.Finish(); }
    // Ctrl-C is the terminal's stop button: handled here, it ends the run while the
    // current step still finishes, as a click does in the dialog.
    void ProcessEvents() override {
        status_.Show();
        if (InterruptRequest::Requested()) run_->Stop();
    }
    void ShowMessage(const std::string& text) override {
        status_.Message("torv interval: " + text);
    }
    void PictureSaved(int number, const std::filesystem::path& file) override {
        report_.Saved(number, file, options_.jpeg, options_.quality, {});
    }

  private:
    // These are references, so the view must not outlive the options, status and report; all of
    // them live in RunInterval's scope.
    const IntervalOptions& options_;
    TerminalStatus& status_;
    RunReport& report_;
    IntervalShooting* run_ = nullptr;
    bool timerEnabled_ = false;
    std::chrono::milliseconds interval_{0};
};

// Outcomes not listed here, such as a limit reached or a plain stop, count as a normal end with 0;
// the caller may turn a limit into ExitNoRoom.
int ExitCodeOf(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::LibraryUnavailable:
            return ExitNoLibrary;
        case StepOutcome::FolderFailed:
        case StepOutcome::WriteFailed:
            return ExitWriteFailed;
        case StepOutcome::TempLoadFailed:
        case StepOutcome::HandOverFailed:
        case StepOutcome::FetchFailed:
            return ExitFailure;
        default:
            return ExitSuccess;
    }
}

// The end of a run that a step made.
const char* OutcomeName(StepOutcome outcome) {
    // Used only when the loop itself gave no reason; "frames", "time" and "camera-lost" are set by
    // the loop instead.
    switch (outcome) {
        case StepOutcome::LibraryUnavailable:
            return "no-library";
        case StepOutcome::LimitReached:
            return "limit";
        case StepOutcome::FolderFailed:
            return "folder-failed";
        case StepOutcome::TempLoadFailed:
            return "unreadable-picture";
        case StepOutcome::HandOverFailed:
            return "hand-over-failed";
        case StepOutcome::WriteFailed:
            return "write-failed";
        case StepOutcome::FetchFailed:
            return "fetch-failed";
        default:
            return "stopped";
    }
}

// Refuses to start a run that could only stand idle: no library, no camera, no count;
// *pictures is what the camera holds.
int CheckCamera(JobServices& services, int* pictures) {
    // The library is loaded for this check alone and released when the pointer goes out of scope.
    const std::unique_ptr<CameraPort> camera = services.LoadCameraLibrary();
    if (!camera) {
        std::fprintf(stderr, "torv interval: %s\n", JobText(LibraryLoadFailedText));
        return ExitNoLibrary;
    }
    if (!camera->IsPresent()) {
        std::fprintf(stderr, "torv interval: %s\n",
                     CameraFaultText(services, CameraNotFoundText).c_str());
        return ExitNoCamera;
    }
    *pictures = camera->PictureCount();
    // A negative count means the camera gave none.
    if (*pictures < 0) {
        std::fprintf(stderr, "torv interval: %s\n",
                     CameraFaultText(services, CountFailedText).c_str());
        return ExitCameraLost;
    }
    return ExitSuccess;
}

const char* RefusalName(int exit) {
    // Maps each code that CheckCamera can return to its refusal name; ExitNoLibrary falls under
    // default.
    switch (exit) {
        case ExitNoCamera:
            return "no-camera";
        case ExitCameraLost:
            return "no-count";
        default:
            return "no-library";
    }
}

// Asked after a shot that brought nothing: a camera that no longer answers ends the
// run rather than costing every later step its full wait.
bool CameraAnswers(JobServices& services) {
    // A fresh load, so a camera that went away is seen as absent rather than served from an
    // earlier handle.
    const std::unique_ptr<CameraPort> camera = services.LoadCameraLibrary();
    return camera && camera->IsPresent();
}

// Sleeps until `deadline`; false when Ctrl-C came first.
bool WaitUntil(SteadyTime deadline) {
    // Ctrl-C is checked every 100 ms, so a stop is seen within about a tenth of a second; a
    // deadline already past returns at once.
    while (std::chrono::steady_clock::now() < deadline) {
        if (InterruptRequest::Requested()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The check repeats here, so a Ctrl-C during the last sleep still counts.
    return !InterruptRequest::Requested();
}

// The ends as typed; TakeEnds turns them into the schedule's form.
struct EndOptions {
    std::optional<int> frames;
    std::optional<std::string> until, duration;
    bool now = false;
};

// The ends given, on the steady clock from start; the exit code of a usage error.
std::optional<int> TakeEnds(const EndOptions& given, const LocalTime& clock, SteadyTime start,
                            IntervalSchedule::Ends* ends) {
    // --frames is copied unchanged, while --until and --for both set the same end time, which is
    // why only one of them is allowed.
    ends->frames = given.frames;
    if (given.until && given.duration)
        return UsageError("interval", TerminalText("give --until or --for, not both"));
    if (given.until) {
        const std::optional<int> time = ParseTimeOfDay(*given.until);
        if (!time)
            return UsageError("interval",
                              TerminalText("--until takes a time as HH:MM or HH:MM:SS"));
        // A left that is zero or negative is refused as past. Otherwise the end is that much after
        // start: with 90 minutes left, it falls 90 minutes after start on the steady clock.
        const std::chrono::milliseconds left = UntilTimeOfDay(clock, *time);
        if (left <= std::chrono::milliseconds(0))
            return UsageError("interval", Formatted(TerminalText("--until %s lies in the past"),
                                                    given.until->c_str()));
        // Because the end is on the steady clock, a change of the wall clock after the start does
        // not move it.
        ends->at = start + left;
    }
    if (given.duration) {
        const std::optional<std::chrono::seconds> length = ParseDuration(*given.duration);
        if (!length)
            return UsageError(
                "interval",
                Formatted(TerminalText("--for takes a duration such as 90s, 15m, 2h or 1h30m, "
                                       "not '%s'"),
                          given.duration->c_str()));
        // For example, --for 1h30m puts the end 5400 s after start.
        ends->at = start + *length;
    }
    return std::nullopt;
}

}  // namespace

int RunInterval(Arguments arguments) {
    IntervalOptions options;
    EndOptions endOptions;
    bool bmp = false;
    bool verbose = false;
    bool quiet = false;
    bool json = false;
    HookOptions hookOptions;
    OptionParser parser("interval", PrintIntervalHelp);
    parser.Flag("--verbose", &verbose);
    parser.Flag("--quiet", &quiet);
    parser.Flag("--bmp", &bmp);
    parser.Flag("--json", &json);
    parser.Flag("--now", &endOptions.now);
    // This registers the hook options, --hook and --hook-timeout in the help text;
    // hookOptions.Check then validates them after parsing.
    hookOptions.AddTo(parser);
    parser.Number("--quality", TerminalText("the quality"), MinJpegQuality, MaxJpegQuality,
                  &options.quality);
    parser.Number("--every", TerminalText("the interval in seconds"), MinIntervalSeconds,
                  MaxIntervalSeconds, &options.seconds);
    parser.Number("--frames", TerminalText("the number of frames"), 1,
                  std::numeric_limits<int>::max(), &endOptions.frames);
    // --until and --for are kept as text here, because they can only be checked against a start
    // moment in TakeEnds.
    parser.Text("--until", &endOptions.until);
    parser.Text("--for", &endOptions.duration);
    std::vector<std::string> operands;
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (const std::optional<int> exit = hookOptions.Check("interval")) return *exit;
    if (const std::optional<int> exit = TakeDirectory("interval", operands, &options.directory))
        return *exit;
    options.jpeg = !bmp;

    TerminalServices services("torv interval: ");
    // A single start moment serves as the base of both the ends and the schedule.
    const SteadyTime start = std::chrono::steady_clock::now();
    IntervalSchedule::Ends ends;
    if (const std::optional<int> exit = TakeEnds(endOptions, services.Now(), start, &ends))
        return *exit;
    IntervalSchedule schedule(start, std::chrono::seconds(options.seconds), endOptions.now, ends);
    // For example, --every 60 --for 30s without --now would end at 30 s, before the first shot at
    // 60 s, so it is refused as usage.
    if (schedule.Ended())
        return UsageError("interval", Formatted(TerminalText("the run would end before its first "
                                                             "shot, %d s after the start (--now "
                                                             "takes it at once)"),
                                                options.seconds));

    const LibraryChatter chatter(verbose);
    TerminalStatus status(chatter.Results(), !quiet);
    const RunHook hook("interval", hookOptions);
    RunReport report("interval", json, hook, status);
    // Start runs the start hook; if it fails, the run ends with 8 before the camera is touched.
    if (!report.Start()) {
        report.End("hook-failed", 0, 0, ExitHookFailed);
        return ExitHookFailed;
    }
    // This object goes to the report's end: it holds the folder's path, and the failed count is
    // added later.
    nlohmann::json folder = nlohmann::json::object();
    SetPath(folder, "folder", options.directory);
    int pictures = 0;
    if (const int refused = CheckCamera(services, &pictures); refused != ExitSuccess) {
        report.End(RefusalName(refused), 0, 0, refused, folder);
        return refused;
    }
    // Refused before any shot when the ends need more shots than the camera has room for.
    if (const std::optional<std::string> refusal = RoomRefusal(schedule, pictures)) {
        std::fprintf(stderr, "torv interval: %s\n", refusal->c_str());
        report.End("no-room", 0, 0, ExitNoRoom, folder);
        return ExitNoRoom;
    }
    TerminalIntervalView view(options, status, report);
    IntervalShooting run(services, view);
    view.Attach(run);
    // Kept alive until RunInterval returns, covering the whole shooting loop.
    const InterruptRequest interrupt;
    // StartStop starts the run; from here, the loop relies on the view's timer flag.
    run.StartStop();
    if (!quiet)
        std::fprintf(stderr,
                     TerminalText("torv interval: a picture every %d s into %s; the camera has "
                                  "room for %d more; Ctrl-C ends the run\n"),
                     options.seconds, ForTerminal(options.directory).c_str(), CameraRoom(pictures));

    // Starting from NothingFetched means a run stopped before any step ends as "stopped" with 0.
    StepOutcome last = StepOutcome::NothingFetched;
    int saved = 0, empty = 0, failed = 0;
    std::string outcome;
    int exit = ExitSuccess;
    while (view.TimerEnabled()) {
        if (const std::optional<ScheduleEnd> end = schedule.Ended()) {
            run.Stop();
            // Any end other than the frame count is reported as "time".
            outcome = *end == ScheduleEnd::Frames ? "frames" : "time";
            break;
        }
        // A Ctrl-C during the wait stops the run without another step, and the outcome then comes
        // from the last step.
        if (!WaitUntil(schedule.Next())) {
            run.Stop();
            break;
        }
        last = run.Step();
        // Each comparison adds 1 when it holds and 0 otherwise.
        saved += last == StepOutcome::Saved;
        empty += last == StepOutcome::NothingFetched;
        failed += last == StepOutcome::NotOwnShot;
        // Only a step that brought nothing triggers the check, so a camera that keeps delivering
        // costs no extra library load.
        if (last == StepOutcome::NothingFetched && !CameraAnswers(services)) {
            run.Stop();
            std::fprintf(stderr, "torv interval: %s\n",
                         CameraFaultText(services, CameraLostText).c_str());
            outcome = "camera-lost";
            exit = ExitCameraLost;
            break;
        }
        // The schedule learns when the step finished and whether it saved a picture, which is what
        // --frames counts.
        schedule.Shot(std::chrono::steady_clock::now(), last == StepOutcome::Saved);
    }
    // An empty outcome means the loop ended on Ctrl-C or on the timer turned off, so the last step
    // decides the outcome.
    if (outcome.empty()) {
        outcome = OutcomeName(last);
        exit = ExitCodeOf(last);
        // The camera filled up before the end the run was given.
        if (last == StepOutcome::LimitReached && (ends.frames || ends.at)) exit = ExitNoRoom;
    }
    InterruptRequest::TellWhy("interval");
    // A reader of stdout that went away overrides the exit code with the interrupt's status, 141
    // according to the help text.
    if (InterruptRequest::Signal() == SIGPIPE) exit = InterruptRequest::ExitStatus();
    if (failed > 0)
        std::fprintf(stderr,
                     TerminalText("torv interval: %d step saved nothing: another program took a "
                                  "picture during it\n",
                                  "torv interval: %d steps saved nothing: another program took "
                                  "a picture during them\n",
                                  failed),
                     failed);
    // The count of steps spoiled by another program's shot goes to the end record as well.
    folder["failed"] = failed;
    report.End(outcome, saved, empty, exit, folder);
    return exit;
}

}  // namespace torv::cli

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "ImageFile.h"
#include "IntervalShooting.h"
#include "JobTexts.h"
#include "OptionParser.h"
#include "SystemServices.h"
#include "TerminalJob.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintIntervalHelp() {
    std::printf(
        TerminalText(
            "Usage: torv interval [DIR] [--every SECONDS] [--bmp] [--quality N] [--verbose]\n"
            "Makes the camera take a picture every SECONDS and saves each new picture in DIR\n"
            "as YYYY年MM月DD日hh時mm分ss秒mmm.jpg, named after the time of the shot. The first\n"
            "picture is taken one interval after the start. The run ends on Ctrl-C (after the\n"
            "current shot) or by itself once the camera held 127 pictures before a shot.\n\n"
            "  DIR              target directory (default: the current directory)\n"
            "  --every SECONDS  interval, %d to %d seconds (default %d)\n"
            "  --bmp            save 24-bit BMP files instead of JPEG\n"
            "  --quality N      JPEG quality, 1 to 100 (default %d)\n"
            "  --verbose        show the camera library's diagnostic lines (on stderr)\n\n"
            "Progress goes to stderr, the path of each saved file to stdout.\n"
            "A lock another process holds on the camera or its hand-over file is waited for\n"
            "at most 30 s.\n"
            "Exit status: 0 the run ended (Ctrl-C or the 127-picture limit), 1 a fetched\n"
            "picture could not be read or handed over (its lock file unusable, or kept by\n"
            "another process), 2 usage, 3 libVindel.so cannot be loaded, 4 no camera\n"
            "at the start, 5 the directory or a file cannot be written, 7 the camera stopped\n"
            "answering during the run (checked after each shot that brought no picture).\n"),
        MinIntervalSeconds, MaxIntervalSeconds, DefaultIntervalSeconds, DefaultJpegQuality);
}

struct IntervalOptions {
    std::string directory;
    bool jpeg = true;
    int quality = DefaultJpegQuality;
    int seconds = DefaultIntervalSeconds;
};

class TerminalIntervalView : public IntervalView {
  public:
    TerminalIntervalView(const IntervalOptions& options, std::FILE* results)
        : options_(options), results_(results) {}
    void Attach(IntervalShooting& run) { run_ = &run; }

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
    void PictureSaved(const std::filesystem::path& file) override { status_.Print(file.string()); }

  private:
    const IntervalOptions& options_;
    std::FILE* results_;
    IntervalShooting* run_ = nullptr;
    bool timerEnabled_ = false;
    std::chrono::milliseconds interval_{0};
    TerminalStatus status_{results_};
};

int ExitCodeOf(StepOutcome outcome) {
    switch (outcome) {
        case StepOutcome::LibraryUnavailable:
            return ExitNoLibrary;
        case StepOutcome::FolderFailed:
        case StepOutcome::WriteFailed:
            return ExitWriteFailed;
        case StepOutcome::TempLoadFailed:
        case StepOutcome::HandOverFailed:
            return ExitFailure;
        default:
            return ExitSuccess;
    }
}

// Refuses to start a run that could only stand idle: no library or no camera.
int CheckCamera(JobServices& services) {
    const std::unique_ptr<CameraPort> camera = services.LoadCameraLibrary();
    if (!camera) {
        std::fprintf(stderr, "torv interval: %s\n", JobText(LibraryLoadFailedText));
        return ExitNoLibrary;
    }
    if (!camera->IsPresent()) {
        std::fprintf(stderr, "torv interval: %s\n", JobText(CameraNotFoundText));
        return ExitNoCamera;
    }
    return ExitSuccess;
}

// Asked after a shot that brought nothing: a camera that no longer answers ends the
// run rather than costing every later step its full wait.
bool CameraAnswers(JobServices& services) {
    const std::unique_ptr<CameraPort> camera = services.LoadCameraLibrary();
    return camera && camera->IsPresent();
}

// Sleeps until `deadline`; false when Ctrl-C came first.
bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        if (InterruptRequest::Requested()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return !InterruptRequest::Requested();
}

}  // namespace

int RunInterval(Arguments arguments) {
    IntervalOptions options;
    bool bmp = false;
    bool verbose = false;
    OptionParser parser("interval", PrintIntervalHelp);
    parser.Flag("--verbose", &verbose);
    parser.Flag("--bmp", &bmp);
    parser.Number("--quality", TerminalText("the quality"), MinJpegQuality, MaxJpegQuality,
                  &options.quality);
    parser.Number("--every", TerminalText("the interval in seconds"), MinIntervalSeconds,
                  MaxIntervalSeconds, &options.seconds);
    std::vector<std::string> operands;
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (const std::optional<int> exit = TakeDirectory("interval", operands, &options.directory))
        return *exit;
    options.jpeg = !bmp;

    const LibraryChatter chatter(verbose);
    SystemServices services;
    if (const int refused = CheckCamera(services); refused != ExitSuccess) return refused;
    TerminalIntervalView view(options, chatter.Results());
    IntervalShooting run(services, view);
    view.Attach(run);
    const InterruptRequest interrupt;
    run.StartStop();
    std::fprintf(stderr,
                 TerminalText("torv interval: a picture every %d s into %s; Ctrl-C ends the run\n"),
                 options.seconds, options.directory.c_str());

    StepOutcome last = StepOutcome::NothingFetched;
    auto deadline = std::chrono::steady_clock::now() + view.Interval();
    while (view.TimerEnabled()) {
        if (!WaitUntil(deadline)) {
            run.Stop();
            break;
        }
        last = run.Step();
        if (last == StepOutcome::WriteFailed && !services.LastWriteError().empty())
            std::fprintf(stderr, "torv interval: %s\n", services.LastWriteError().c_str());
        if (last == StepOutcome::NothingFetched && !CameraAnswers(services)) {
            run.Stop();
            std::fprintf(stderr, "torv interval: %s\n", JobText(CameraLostText));
            return ExitCameraLost;
        }
        // Like a repeating timer: expiries missed during a long step are dropped.
        const auto now = std::chrono::steady_clock::now();
        while (deadline <= now) deadline += view.Interval();
    }
    return ExitCodeOf(last);
}

}  // namespace torv::cli

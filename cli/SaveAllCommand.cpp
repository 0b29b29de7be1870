/*
 * Implements `torv save-all`. RunSaveAll parses the options, runs the start hook, and then hands a
 * TerminalSaveAllView to the shared torv::RunSaveAll workflow. The workflow reads the user's
 * choices from the view and passes progress, messages and saved files back through it. The view
 * forwards progress to TerminalStatus and each saved picture to RunReport, which prints it and
 * runs the hook. Once the workflow returns, the result is summarised on stderr and mapped to an
 * outcome name and an exit status. Both go to RunReport::End for the end line and the stop hook.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Commands.h"
#include "ImageFile.h"
#include "JobTexts.h"
#include "OptionParser.h"
#include "RunReport.h"
#include "SaveAll.h"
#include "SavedPictureIndex.h"
#include "TerminalJob.h"
#include "TerminalServices.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

// The help text is a printf format: its %s takes SavedPictureIndexName and its %d takes
// DefaultJpegQuality. Any literal percent sign added to it must be written as %%.
void PrintSaveAllHelp() {
    std::printf(
        TerminalText(
            "Usage: torv save-all [DIR] [--new] [--bmp] [--quality N] [--tone] [--saturation]\n"
            "                     [--sxga] [--json] [--hook PROGRAM] [--hook-timeout SECONDS]\n"
            "                     [--quiet] [--verbose]\n"
            "Copies every picture stored in the camera into a new folder\n"
            "DIR/torv画像YYYY年MM月DD日hh時mm分ss秒/ as TORV001.jpg, TORV002.jpg, ...\n"
            "A picture the camera cannot deliver leaves a gap in the numbering.\n\n"
            "  DIR            base directory (default: the current directory)\n"
            "  --new          only pictures no earlier --new run saved under DIR (they are\n"
            "                 remembered in DIR/%s); skipped ones leave a gap,\n"
            "                 and without a new picture no folder is made\n"
            "  --bmp          save 24-bit BMP files instead of JPEG\n"
            "  --quality N    JPEG quality, 1 to 100 (default %d)\n"
            "  --tone         automatic tone correction\n"
            "  --saturation   saturation boost\n"
            "  --sxga         enlarge each picture to 1280 x 960\n"
            "  --json         one JSON object per line on stdout: each picture as it begins\n"
            "                 (number, count, seconds_left), each saved picture (number,\n"
            "                 path, bytes, format, enhancements), then the end (outcome,\n"
            "                 saved, skipped, exit)\n"
            "  --hook PROGRAM run PROGRAM (no shell) at the start, after each saved picture\n"
            "                 and at the end, with TORV_ACTION=start|saved|stop, and TORV_FILE\n"
            "                 and TORV_PICTURE for a saved one; its output goes to stderr. A\n"
            "                 failing start hook ends the run before anything is fetched\n"
            "  --hook-timeout SECONDS  end a hook still running after SECONDS (SIGTERM, then\n"
            "                 SIGKILL 5 s later) and count it as failed (default 60)\n"
            "  --quiet        no progress on stderr, only messages and the summary\n"
            "  --verbose      show the camera library's diagnostic lines (on stderr)\n\n"
            "Progress, with the time left once three pictures are in, goes to stderr, the\n"
            "path of each saved file to stdout. Ctrl-C, SIGTERM, SIGHUP and a closed\n"
            "standard output stop after the current picture, which is saved and recorded.\n"
            "JPEG files carry Exif tags (camera, program, size); the camera keeps no date\n"
            "for its pictures, so they carry none.\n"
            "A lock another process holds on the camera or its hand-over file is waited for\n"
            "at most 30 s.\n"
            "Exit status: 0 done, 1 a fetched picture could not be read or handed over (its\n"
            "lock file unusable, or kept by another process), 2 usage,\n"
            "3 libVindel.so cannot be loaded, 4 no camera, 5 the folder or a file cannot be\n"
            "written, 6 done but some pictures could not be fetched, 7 the camera stopped\n"
            "answering (or did not tell how many pictures it holds), 8 the start hook failed,\n"
            "128 + the signal's number when stopped by a signal: 130 Ctrl-C, 143 SIGTERM,\n"
            "129 SIGHUP, 141 a reader of standard output that went away.\n"),
        SavedPictureIndexName, DefaultJpegQuality);
}

// The choices the view gives the workflow. jpeg is set from --bmp only after parsing, so it is
// true until then.
struct SaveAllOptions {
    std::string directory;
    bool jpeg = true;
    int quality = DefaultJpegQuality;
    bool tone = false, saturation = false, sxga = false;
    bool onlyNew = false;
};

// Adapts the workflow's view interface to a terminal. There is no window and there are no inputs,
// so OpenProgress, SetInputsEnabled and ShowPreview do nothing. label_ keeps the plain label so
// that each time estimate is added to it afresh.
class TerminalSaveAllView : public SaveAllView {
  public:
    TerminalSaveAllView(const SaveAllOptions& options, TerminalStatus& status, RunReport& report)
        : options_(options), status_(status), report_(report) {}
    void ShowMessage(const std::string& text) override {
        status_.Message("torv save-all: " + text);
    }
    void OpenProgress() override {}
    void SetProgressLabel(const std::string& text) override {
        label_ = text;
        status_.SetLabel(text);
    }
    // The workflow's range has one step more than pictures, and its position counts the
    // pictures before the one in hand: counted with that one, the bar fills on the last.
    void SetProgressMaximum(int maximum) override { status_.SetRange(maximum - 1); }
    // Example: with 5 pictures the workflow's maximum is 6, so the range is 5. On the last picture
    // the position is 4, shown as 5, which is a full bar.
    void SetProgressPosition(int position) override { status_.SetPosition(position + 1); }
    void CloseProgress() override { status_.Finish(); }
    void PictureBegins(int number, int count, std::optional<double> secondsLeft) override {
        // The time left is appended to label_, not to the label on screen, so estimates never pile
        // up. Until there is an estimate the label stays as last set.
        if (secondsLeft) status_.SetLabel(label_ + " " + TimeLeftText(*secondsLeft));
        // The JSON progress line is printed whether or not an estimate exists; RunReport writes
        // null for none.
        report_.Progress(number, count, secondsLeft);
    }
    void SetInputsEnabled(bool) override {}
    std::string Directory() override { return options_.directory; }
    bool JpegChosen() override { return options_.jpeg; }
    int Quality() override { return options_.quality; }
    bool ToneCorrectionChosen() override { return options_.tone; }
    bool SaturationChosen() override { return options_.saturation; }
    bool PseudoSxgaChosen() override { return options_.sxga; }
    // The workflow's event pumping becomes a redraw of the status line.
    void ProcessEvents() override { status_.Show(); }
    void ShowPreview(const Picture&, const std::filesystem::path&) override {}
    void PictureSaved(int number, const std::filesystem::path& file) override {
        report_.Saved(number, file, options_.jpeg, options_.quality,
                      {options_.tone, options_.saturation, options_.sxga});
    }
    bool ShowsPictures() override { return false; }
    // Polled by the workflow; becomes true once the InterruptRequest in RunSaveAll has caught a
    // stop signal.
    bool StopRequested() override { return InterruptRequest::Requested(); }
    bool ReportsCameraFaults() override { return true; }
    bool KeepsEmptyFolder() override { return false; }

  private:
    const SaveAllOptions& options_;
    TerminalStatus& status_;
    RunReport& report_;
    // The label last set by the workflow, without any time-left text.
    std::string label_;
};

// Pictures the camera said it holds that are not in the folder.
int Unfetched(const SaveAllResult& result) {
    // Only a run that went through all pictures, or that lost the camera, has a meaningful
    // remainder; every other outcome counts 0. Example: count 10, saved 6, alreadySaved 2,
    // sameAsEarlier 1 gives 1.
    const bool throughOrLost =
        result.outcome == SaveAllOutcome::Finished || result.outcome == SaveAllOutcome::CameraLost;
    return throughOrLost ? result.count - result.saved - result.alreadySaved - result.sameAsEarlier
                         : 0;
}

// These names become the end line's "outcome" and the stop hook's TORV_OUTCOME; "failed" covers
// any value outside the listed ones.
const char* OutcomeName(SaveAllOutcome outcome) {
    switch (outcome) {
        case SaveAllOutcome::Finished:
            return "finished";
        case SaveAllOutcome::Stopped:
            return "stopped";
        case SaveAllOutcome::LibraryUnavailable:
            return "no-library";
        case SaveAllOutcome::NoCamera:
            return "no-camera";
        case SaveAllOutcome::FolderFailed:
            return "folder-failed";
        case SaveAllOutcome::TempLoadFailed:
            return "unreadable-picture";
        case SaveAllOutcome::HandOverFailed:
            return "hand-over-failed";
        case SaveAllOutcome::WriteFailed:
            return "write-failed";
        case SaveAllOutcome::CountFailed:
            return "no-count";
        case SaveAllOutcome::CameraLost:
            return "camera-lost";
    }
    return "failed";
}

// A finished run with unfetched pictures gets ExitIncomplete instead of success. A stop gets 128
// plus the signal's number. Unreadable pictures, failed hand-overs and any unlisted outcome fall
// through to ExitFailure.
int ExitCodeOf(const SaveAllResult& result) {
    switch (result.outcome) {
        case SaveAllOutcome::Finished:
            return Unfetched(result) > 0 ? ExitIncomplete : ExitSuccess;
        case SaveAllOutcome::CountFailed:
        case SaveAllOutcome::CameraLost:
            return ExitCameraLost;
        case SaveAllOutcome::Stopped:
            return InterruptRequest::ExitStatus();
        case SaveAllOutcome::LibraryUnavailable:
            return ExitNoLibrary;
        case SaveAllOutcome::NoCamera:
            return ExitNoCamera;
        case SaveAllOutcome::FolderFailed:
        case SaveAllOutcome::WriteFailed:
            return ExitWriteFailed;
        case SaveAllOutcome::TempLoadFailed:
        case SaveAllOutcome::HandOverFailed:
            break;
    }
    return ExitFailure;
}

}  // namespace

// Order matters here. All usage checks come before any hook or camera work. The start hook runs
// before the workflow, and End runs on every path that reaches the hook, including a failed start.
int RunSaveAll(Arguments arguments) {
    SaveAllOptions options;
    bool bmp = false;
    bool verbose = false;
    bool quiet = false;
    bool json = false;
    HookOptions hookOptions;
    OptionParser parser("save-all", PrintSaveAllHelp);
    parser.Flag("--verbose", &verbose);
    parser.Flag("--quiet", &quiet);
    parser.Flag("--json", &json);
    hookOptions.AddTo(parser);
    parser.Flag("--new", &options.onlyNew);
    parser.Flag("--bmp", &bmp);
    parser.Flag("--tone", &options.tone);
    parser.Flag("--saturation", &options.saturation);
    parser.Flag("--sxga", &options.sxga);
    parser.Number("--quality", TerminalText("the quality"), MinJpegQuality, MaxJpegQuality,
                  &options.quality);
    std::vector<std::string> operands;
    // Each check returns its own exit status (a usage error, or 0 after --help) before anything
    // else has happened.
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (const std::optional<int> exit = hookOptions.Check("save-all")) return *exit;
    if (const std::optional<int> exit = TakeDirectory("save-all", operands, &options.directory))
        return *exit;
    options.jpeg = !bmp;

    // Built before TerminalStatus so the status gets chatter.Results(), the private copy of the
    // original stdout. From here on, stdout itself goes to stderr or to /dev/null.
    const LibraryChatter chatter(verbose);
    TerminalStatus status(chatter.Results(), !quiet);
    const RunHook hook("save-all", hookOptions);
    RunReport report("save-all", json, hook, status);
    // When the start hook fails, End still prints the JSON end line. Start left began_ false, so
    // no stop hook runs.
    if (!report.Start()) {
        report.End("hook-failed", 0, 0, ExitHookFailed);
        return ExitHookFailed;
    }
    TerminalServices services("torv save-all: ");
    TerminalSaveAllView view(options, status, report);
    // Lives until RunSaveAll returns. Stop signals are therefore caught through the workflow, the
    // summary and the stop hook, and the earlier handlers come back afterwards.
    const InterruptRequest interrupt;
    const SaveAllResult result = torv::RunSaveAll(
        services, view, options.onlyNew ? PictureSelection::OnlyNew : PictureSelection::All,
        PictureWriting::BesideNextFetch);
    // TellWhy prints only for SIGTERM, SIGHUP and SIGPIPE; a Ctrl-C stop gets no extra line here.
    if (result.outcome == SaveAllOutcome::Stopped) InterruptRequest::TellWhy("save-all");
    // A folder is reported whenever one exists and did not itself fail. A finished --new run with
    // no folder found only old pictures. Other finished or stopped runs simply saved nothing.
    // Other failures print nothing here, since their messages came through the view.
    if (!result.folder.empty() && result.outcome != SaveAllOutcome::FolderFailed)
        std::fprintf(stderr,
                     TerminalText("torv save-all: %d picture saved in %s\n",
                                  "torv save-all: %d pictures saved in %s\n", result.saved),
                     result.saved, ForTerminal(result.folder).c_str());
    else if (options.onlyNew && result.outcome == SaveAllOutcome::Finished)
        std::fprintf(stderr,
                     TerminalText("torv save-all: no new pictures (%d saved by an earlier --new "
                                  "run)\n"),
                     result.alreadySaved);
    else if (result.outcome == SaveAllOutcome::Finished ||
             result.outcome == SaveAllOutcome::Stopped)
        std::fprintf(stderr, TerminalText("torv save-all: no picture saved, so no folder made\n"));
    // Unfetched is 0 for any outcome other than Finished or CameraLost, so this line appears only
    // for those two.
    if (const int unfetched = Unfetched(result); unfetched > 0)
        std::fprintf(stderr,
                     TerminalText("torv save-all: %d of %d pictures could not be fetched\n"),
                     unfetched, result.count);
    const int exit = ExitCodeOf(result);
    // "unfetched" is always in the end line; "folder" (and, for a non-UTF-8 name, "folder_bytes")
    // appears only when a folder exists.
    nlohmann::json more = {{"unfetched", Unfetched(result)}};
    if (!result.folder.empty()) SetPath(more, "folder", result.folder);
    // The end line's "skipped" is the count of pictures an earlier --new run already saved.
    report.End(OutcomeName(result.outcome), result.saved, result.alreadySaved, exit, more);
    return exit;
}

}  // namespace torv::cli

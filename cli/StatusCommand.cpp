// torv status: is a camera there, and how many pictures does it hold?
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Commands.h"
#include "IntervalShooting.h"
#include "JobTexts.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "TerminalJob.h"
#include "TerminalServices.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

// Printed as a printf format with no arguments, so any percent sign added to the text must be
// written as %%.
void PrintStatusHelp() {
    std::printf(TerminalText(
        "Usage: torv status [--json] [--verbose]\n"
        "Loads libVindel.so as TORVTool does, asks whether a camera answers, how many\n"
        "pictures it holds and how many more it takes: every picture stays in the\n"
        "camera, and an interval run ends once it holds 127. A camera another process\n"
        "keeps is waited for at most 30 s.\n"
        "  --json     one JSON object on stdout instead, {\"event\":\"status\",\"camera\":\n"
        "             true|false, \"pictures\": N or null, \"room\": N or null, \"exit\": N}\n"
        "  --verbose  show the library's own lines (\"Attempting to open ...\") on stderr\n"
        "Exit status: 0 camera found, 3 libVindel.so cannot be loaded, 4 no camera (or\n"
        "it stayed in use by another process),\n"
        "7 a camera answers but not the picture count request.\n"));
}

// The status as one JSON line.
int PrintJsonStatus(int exit, int32_t count) {
    // "camera" is true for ExitCameraLost as well, because that status means a camera answered but
    // gave no count. pictures and room stay null except on success.
    nlohmann::json status = {{"event", "status"},
                             {"camera", exit == ExitSuccess || exit == ExitCameraLost},
                             {"pictures", nullptr},
                             {"room", nullptr}};
    if (exit == ExitSuccess) {
        status["pictures"] = count;
        status["room"] = CameraRoom(count);
    }
    status["exit"] = exit;
    std::printf("%s\n", status.dump().c_str());
    return exit;
}

// Why no count came, on stderr.
void TellFault(TerminalServices& services, int exit) {
    // Faults are tried in a fixed order: the library, then the failed count, then a camera held by
    // another process, then a runtime directory problem. Only when none applies is "no camera
    // answers" printed.
    if (exit == ExitNoLibrary) {
        std::fprintf(
            stderr,
            TerminalText("torv status: libVindel.so cannot be loaded (or has no USB_DLL)\n"));
    } else if (exit == ExitCameraLost) {
        std::fprintf(stderr, "torv status: %s\n",
                     CameraFaultText(services, CountFailedText).c_str());
    } else if (const std::string user = services.CameraUser(); !user.empty()) {
        std::fprintf(stderr, "torv status: %s%s\n", JobText(CameraInUseText), user.c_str());
    } else if (const std::string refusal = services.RuntimeDirectoryProblem(); !refusal.empty()) {
        std::fprintf(stderr, "torv status: %s\n", refusal.c_str());
    } else {
        std::fprintf(stderr, TerminalText("torv status: no camera answers\n"));
    }
}

}  // namespace

int RunStatus(Arguments arguments) {
    std::vector<std::string> operands;
    bool json = false;
    bool verbose = false;
    OptionParser parser("status", PrintStatusHelp);
    parser.Flag("--json", &json);
    parser.Flag("--verbose", &verbose);
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (!operands.empty())
        return UsageError("status",
                          Formatted(TerminalText("unexpected argument '%s'"), operands[0].c_str()));
    TerminalServices services("torv status: ");
    int exit = ExitSuccess;
    // Stays -1 unless PictureCount was reached; PrintJsonStatus uses it only on success.
    int32_t count = -1;
    {
        // The block's scope ends before any output, so the library object is destroyed while its
        // chatter is still redirected. stdout is back as the results stream by the time status is
        // printed.
        const LibraryChatter chatter(verbose);
        const std::unique_ptr<CameraPort> library = services.LoadCameraLibrary();
        if (!library)
            exit = ExitNoLibrary;
        else if (!library->IsPresent())
            exit = ExitNoCamera;
        else if ((count = library->PictureCount()) < 0)
            exit = ExitCameraLost;
    }
    // With --json every outcome, failures included, is one JSON line on stdout; nothing is written
    // to stderr.
    if (json) return PrintJsonStatus(exit, count);
    if (exit != ExitSuccess) {
        TellFault(services, exit);
        return exit;
    }
    const int room = CameraRoom(count);
    // count is non-negative here, so the cast to unsigned long for choosing the plural form keeps
    // its value.
    std::printf(
        TerminalText("Camera found: %d picture stored.\n", "Camera found: %d pictures stored.\n",
                     static_cast<unsigned long>(count)),
        count);
    std::printf(TerminalText("Room for %d more picture before it holds 127.\n",
                             "Room for %d more pictures before it holds 127.\n",
                             static_cast<unsigned long>(room)),
                room);
    return ExitSuccess;
}

}  // namespace torv::cli

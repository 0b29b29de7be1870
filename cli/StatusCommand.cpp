// torv status: is a camera there, and how many pictures does it hold?
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "CameraLibrary.h"
#include "Commands.h"
#include "JobTexts.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "TerminalJob.h"
#include "TerminalServices.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintStatusHelp() {
    std::printf(TerminalText(
        "Usage: torv status [--json]\n"
        "Loads libVindel.so as TORVTool does, asks whether a camera answers and how\n"
        "many pictures it holds. The library's own lines (\"Attempting to open ...\")\n"
        "come first. A camera another process keeps is waited for at most 30 s.\n"
        "  --json   one JSON object on stdout instead, {\"event\":\"status\",\"camera\":\n"
        "           true|false, \"pictures\": N or null, \"exit\": N}; the library's lines\n"
        "           go to stderr then\n"
        "Exit status: 0 camera found, 3 libVindel.so cannot be loaded, 4 no camera (or\n"
        "it stayed in use by another process),\n"
        "7 a camera answers but not the picture count request.\n"));
}

// The status as one JSON line, the library's chatter kept off standard output.
int RunJsonStatus() {
    nlohmann::json status = {{"event", "status"}, {"camera", false}, {"pictures", nullptr}};
    int exit = ExitSuccess;
    {
        const LibraryChatter chatter(true);
        auto library = CameraLibrary::Load();
        if (!library) {
            exit = ExitNoLibrary;
        } else if (!library->IsPresent()) {
            exit = ExitNoCamera;
        } else {
            status["camera"] = true;
            const int32_t count = library->PictureCount();
            if (count >= 0)
                status["pictures"] = count;
            else
                exit = ExitCameraLost;
        }
    }
    status["exit"] = exit;
    std::printf("%s\n", status.dump().c_str());
    return exit;
}

}  // namespace

int RunStatus(Arguments arguments) {
    std::vector<std::string> operands;
    bool json = false;
    OptionParser parser("status", PrintStatusHelp);
    parser.Flag("--json", &json);
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (!operands.empty())
        return UsageError("status",
                          Formatted(TerminalText("unexpected argument '%s'"), operands[0].c_str()));
    if (json) return RunJsonStatus();
    TerminalServices services("torv status: ");
    const std::unique_ptr<CameraPort> library = services.LoadCameraLibrary();
    if (!library) {
        std::fprintf(
            stderr,
            TerminalText("torv status: libVindel.so cannot be loaded (or has no USB_DLL)\n"));
        return ExitNoLibrary;
    }
    if (!library->IsPresent()) {
        std::fflush(stdout);
        if (const std::string user = services.CameraUser(); !user.empty())
            std::fprintf(stderr, "torv status: %s%s\n", JobText(CameraInUseText), user.c_str());
        else if (const std::string refusal = services.RuntimeDirectoryProblem(); !refusal.empty())
            std::fprintf(stderr, "torv status: %s\n", refusal.c_str());
        else
            std::fprintf(stderr, TerminalText("torv status: no camera answers\n"));
        return ExitNoCamera;
    }
    int32_t count = library->PictureCount();
    if (count < 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "torv status: %s\n",
                     CameraFaultText(services, CountFailedText).c_str());
        return ExitCameraLost;
    }
    std::printf(
        TerminalText("Camera found: %d picture stored.\n", "Camera found: %d pictures stored.\n",
                     static_cast<unsigned long>(count)),
        count);
    return ExitSuccess;
}

}  // namespace torv::cli

// torv status: is a camera there, and how many pictures does it hold?
#include <cstdio>
#include <string>
#include <vector>

#include "CameraLibrary.h"
#include "Commands.h"
#include "JobTexts.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintStatusHelp() {
    std::printf(TerminalText(
        "Usage: torv status\n"
        "Loads libVindel.so as TORVTool does, asks whether a camera answers and how\n"
        "many pictures it holds. The library's own lines (\"Attempting to open ...\")\n"
        "come first.\n"
        "Exit status: 0 camera found, 3 libVindel.so cannot be loaded, 4 no camera,\n"
        "7 a camera answers but not the picture count request.\n"));
}

}  // namespace

int RunStatus(Arguments arguments) {
    std::vector<std::string> operands;
    if (const std::optional<int> exit =
            OptionParser("status", PrintStatusHelp).Parse(arguments, &operands))
        return *exit;
    if (!operands.empty())
        return UsageError("status",
                          Formatted(TerminalText("unexpected argument '%s'"), operands[0].c_str()));
    auto library = CameraLibrary::Load();
    if (!library) {
        std::fprintf(
            stderr,
            TerminalText("torv status: libVindel.so cannot be loaded (or has no USB_DLL)\n"));
        return ExitNoLibrary;
    }
    if (!library->IsPresent()) {
        std::fflush(stdout);
        std::fprintf(stderr, TerminalText("torv status: no camera answers\n"));
        return ExitNoCamera;
    }
    int32_t count = library->PictureCount();
    if (count < 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "torv status: %s\n", JobText(CountFailedText));
        return ExitCameraLost;
    }
    std::printf(
        TerminalText("Camera found: %d picture stored.\n", "Camera found: %d pictures stored.\n",
                     static_cast<unsigned long>(count)),
        count);
    return ExitSuccess;
}

}  // namespace torv::cli

/*
 * Entry of the torv command. It tunes the heap, chooses the message language for both catalogues,
 * then hands the arguments after the first to the command whose name matches it. Help, version and
 * unknown names are handled here. Command summaries are stored untranslated and translated only
 * when the usage is printed.
 */
#include <malloc.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "JobTexts.h"
#include "MessageLanguage.h"
#include "TerminalText.h"

namespace {

using torv::Untranslated;
using torv::cli::Command;
using torv::cli::TerminalText;

// Each entry is a name, the summary for the usage, and the function that runs it; the table's
// order is the usage's order.
constexpr Command Commands[] = {
    {"status", Untranslated("tell whether a camera answers and how many pictures it holds"),
     torv::cli::RunStatus},
    {"decode", Untranslated("decode a picture as the camera sends it into a 640 x 480 bitmap"),
     torv::cli::RunDecode},
    {"save-all", Untranslated("save every picture in the camera into a new dated folder"),
     torv::cli::RunSaveAll},
    {"interval", Untranslated("take and save a picture every N seconds"), torv::cli::RunInterval},
    {"mount", Untranslated("show the camera's pictures as the files of a folder"),
     torv::cli::RunMount},
    {"watch", Untranslated("save a camera's new pictures whenever one is connected"),
     torv::cli::RunWatch},
    {"enhance", Untranslated("improve a picture file: tone, saturation, pseudo-SXGA enlargement"),
     torv::cli::RunEnhance},
    {"encode", Untranslated("encode a picture file as the camera sends it (640 x 480, compressed)"),
     torv::cli::RunEncode},
};

// The camera jobs free and allocate the same picture-sized buffers for every picture
// (the camera library's among them). Freed memory up to these sizes is kept for the
// next picture instead of going back to the kernel, to be faulted in and cleared again.
void KeepFreedPictureMemory() {
    // 32 MiB and 64 MiB.
    constexpr int LargestHeapBlock = 32 << 20;
    constexpr int KeptAtHeapTop = 64 << 20;
    // Blocks up to 32 MiB come from the heap instead of their own mappings, so freeing one does
    // not give it back to the kernel.
    mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
    // Up to 64 MiB of free memory at the heap's top is kept rather than trimmed.
    mallopt(M_TRIM_THRESHOLD, KeptAtHeapTop);
}

void PrintUsage(std::FILE* out) {
    std::fprintf(out, TerminalText("Usage: torv COMMAND [ARGUMENTS]\n"
                                   "The command-line companion of TORVTool for the TORV camera.\n\n"
                                   "Commands:\n"));
    for (const Command& command : Commands)
        std::fprintf(out, "  %-10.*s %s\n", static_cast<int>(command.name.size()),
                     command.name.data(), TerminalText(command.summary));
    std::fprintf(out, TerminalText("\nRun 'torv COMMAND --help' for a command's options.\n"));
}

}  // namespace

int main(int argc, char** argv) {
    KeepFreedPictureMemory();
    // The language is set before any text is printed, for both the jobs' catalogue and torv's own.
    const torv::Language language = torv::LanguageOf(torv::LocaleVariablesOfEnvironment());
    torv::UseLanguage(language, torv::JobTextDomain);
    torv::UseLanguage(language, torv::cli::TerminalTextDomain);
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.empty()) {
        PrintUsage(stderr);
        return torv::cli::ExitUsage;
    }
    // "torv help COMMAND" is "torv COMMAND --help".
    if (arguments[0] == "help" && arguments.size() == 2) arguments = {arguments[1], "--help"};
    if (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help") {
        PrintUsage(stdout);
        return torv::cli::ExitSuccess;
    }
    if (arguments[0] == "--version") {
        std::printf("torv %s\n", TORV_VERSION);
        return 0;
    }
    for (const Command& command : Commands)
        if (command.name == arguments[0])
            return command.run(torv::cli::Arguments(arguments).subspan(1));
    std::fprintf(stderr, TerminalText("torv: unknown command '%.*s'\n\n"),
                 static_cast<int>(arguments[0].size()), arguments[0].data());
    PrintUsage(stderr);
    return torv::cli::ExitUsage;
}

// torv mount: the camera's pictures as the files of a folder any program can open.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "CameraSource.h"
#include "Commands.h"
#include "FuseMount.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "TerminalJob.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

// The format takes two numbers: the default JPEG quality and the cache size in MB, where shifting
// the byte count right by 20 divides it by 1048576.
void PrintMountHelp() {
    std::printf(
        TerminalText(
            "Usage: torv mount MOUNTPOINT [--bmp] [--quality N] [--tone] [--saturation]\n"
            "                  [--sxga] [-f]\n"
            "Shows the camera's pictures as the files of MOUNTPOINT (an empty directory):\n"
            "TORV001.jpg, TORV002.jpg, ... (.bmp with --bmp), each byte for byte the file\n"
            "torv save-all writes with the same options. File managers, photo managers,\n"
            "cp and scripts read them like any other files; nothing can be written.\n\n"
            "  --bmp          24-bit BMP files instead of JPEG\n"
            "  --quality N    JPEG quality, 1 to 100 (default %d)\n"
            "  --tone         automatic tone correction\n"
            "  --saturation   saturation boost\n"
            "  --sxga         enlarge each picture to 1280 x 960\n"
            "  -f, --foreground  stay in the foreground (otherwise torv mount detaches once\n"
            "                 the folder is mounted)\n\n"
            "Listing the folder asks the camera for its picture count (at most once a\n"
            "second, so pictures taken meanwhile appear). A picture is fetched and made on\n"
            "its first look (ls -l, opening it); the last %d MB of pictures made are kept,\n"
            "so reading a file again does not fetch it again. While the camera does not\n"
            "answer, or another program keeps it longer than 30 s, reads fail with an\n"
            "input/output error; the folder works again once a camera answers.\n"
            "The folder is for your user only. fusermount3 -u MOUNTPOINT, SIGTERM or Ctrl-C\n"
            "unmounts it.\n"
            "Exit status: 0 unmounted, 1 MOUNTPOINT is not an empty directory or cannot be\n"
            "mounted, 2 usage, 3 libVindel.so cannot be loaded.\n"),
        DefaultJpegQuality, static_cast<int>(mount::DefaultCacheBytes >> 20));
}

// A wait for another process's hand-over lock ends as soon as the mount does.
class MountLockWaiter : public LockWaiter {
  public:
    bool Pause(std::chrono::milliseconds length) override {
        // Once the mount is ending, the result is false without pausing at all; otherwise the base
        // class's pause decides.
        return !mount::MountEnding() && LockWaiter::Pause(length);
    }
};

}  // namespace

// Parses the options, checks the mount point, loads the library, then serves the folder until it
// is unmounted. The result is 0, 1, 2 or 3, as the help text lists.
int RunMount(Arguments arguments) {
    mount::PictureSettings settings;
    bool bmp = false;
    bool foreground = false;
    OptionParser parser("mount", PrintMountHelp);
    parser.Flag("--bmp", &bmp);
    parser.Flag("--tone", &settings.enhancements.tone);
    parser.Flag("--saturation", &settings.enhancements.saturation);
    parser.Flag("--sxga", &settings.enhancements.pseudoSxga);
    parser.Flag("-f", &foreground);
    parser.Flag("--foreground", &foreground);
    parser.Number("--quality", TerminalText("the quality"), MinJpegQuality, MaxJpegQuality,
                  &settings.quality);
    std::vector<std::string> operands;
    // A value here means --help was printed or a usage error was reported.
    if (const std::optional<int> exit = parser.Parse(arguments, &operands)) return *exit;
    if (operands.size() != 1)
        return UsageError("mount", TerminalText("give one mount point, an empty directory"));
    // Detached, the mount works from "/": a relative name would no longer reach it when
    // it is to be unmounted.
    std::error_code unused;
    // The error_code overload does not throw; its error is not looked at, and the mount point
    // check below judges whatever path results.
    const std::string mountPoint = std::filesystem::absolute(operands[0], unused).string();
    // --quality is still parsed and stored when --bmp is given; only the jpeg switch depends on
    // --bmp.
    settings.jpeg = !bmp;

    // A non-empty string names why the path cannot be used.
    if (const std::string problem = mount::MountPointProblem(mountPoint); !problem.empty()) {
        std::fprintf(stderr, TerminalText("torv mount: cannot mount on %s: %s\n"),
                     mountPoint.c_str(), problem.c_str());
        return ExitFailure;
    }
    // The library's diagnostic lines have no reader here.
    const LibraryChatter chatter(false);
    // Declared before the source that keeps a reference to it, so it is destroyed after the
    // source.
    MountLockWaiter waiter;
    mount::CameraSource source(settings, waiter);
    if (!source.LibraryLoads()) {
        std::fprintf(stderr, TerminalText("torv mount: libVindel.so cannot be loaded\n"));
        return ExitNoLibrary;
    }
    // The camera is asked only once here, and only to choose the notice below; a camera that does
    // not answer does not stop the mount.
    const bool cameraAnswers = source.Count().has_value();
    mount::CameraFolder folder(source, settings.jpeg);
    // ServeFolder decides when to call this. It captures by reference, which holds because
    // ServeFolder returns before these locals go away.
    const auto mounted = [&] {
        std::fprintf(stderr,
                     TerminalText("torv mount: the camera's pictures are in %s (fusermount3 -u "
                                  "%s unmounts it)\n"),
                     mountPoint.c_str(), mountPoint.c_str());
        if (!cameraAnswers)
            std::fprintf(stderr, TerminalText("torv mount: no camera answers now; its pictures "
                                              "appear once one does\n"));
    };
    // SetUpFailed, like any other value, falls through to the set-up message after the switch.
    switch (mount::ServeFolder(folder, mountPoint, foreground, mounted)) {
        case mount::Serving::Ended:
            return ExitSuccess;
        case mount::Serving::MountFailed:
            std::fprintf(stderr, TerminalText("torv mount: cannot mount on %s\n"),
                         mountPoint.c_str());
            return ExitFailure;
        case mount::Serving::SetUpFailed:
            break;
    }
    std::fprintf(stderr, TerminalText("torv mount: the file system could not be set up\n"));
    return ExitFailure;
}

}  // namespace torv::cli

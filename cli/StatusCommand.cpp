// torv status: is a camera there, and how many pictures does it hold?
#include <cstdio>

#include "CameraLibrary.h"
#include "Commands.h"

namespace torv::cli {

int RunStatus(Arguments arguments) {
    for (std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            std::printf(
                "Usage: torv status\n"
                "Loads libVindel.so as TORVTool does, asks whether a camera answers and how\n"
                "many pictures it holds. The library's own lines (\"Attempting to open ...\")\n"
                "come first.\n"
                "Exit status: 0 camera found, 3 libVindel.so cannot be loaded, 4 no camera.\n");
            return 0;
        }
        std::fprintf(stderr, "torv status: unexpected argument '%.*s'\n",
                     static_cast<int>(argument.size()), argument.data());
        return 2;
    }
    auto library = CameraLibrary::Load();
    if (!library) {
        std::fprintf(stderr, "torv status: libVindel.so cannot be loaded (or has no USB_DLL)\n");
        return 3;
    }
    if (!library->IsPresent()) {
        std::fflush(stdout);
        std::fprintf(stderr, "torv status: no camera answers\n");
        return 4;
    }
    int32_t count = library->PictureCount();
    if (count < 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "torv status: the camera did not tell its picture count\n");
        return 4;
    }
    std::printf("Camera found: %d picture%s stored.\n", count, count == 1 ? "" : "s");
    return 0;
}

}  // namespace torv::cli

// torv encode: a picture file as the camera would send it, for the decoder and the
// camera emulator.
#include <cstdio>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Commands.h"
#include "Encoder.h"
#include "ImageFile.h"

namespace torv::cli {
namespace {

void PrintEncodeHelp() {
    std::printf(
        "Usage: torv encode IN OUT\n"
        "Encodes the picture IN in the camera's own compressed format and writes the\n"
        "stream to OUT, as the camera sends a stored picture. The picture is cut to 4:3\n"
        "around its centre and scaled to 640 x 480 first; the stream is at most %zu\n"
        "bytes, coarser where a very detailed picture needs it.\n"
        "IN may be a BMP (24 or 32 bits), PPM (P6), PNG or JPEG file, recognised by its\n"
        "content. OUT is replaced whole or not at all.\n"
        "Exit status: 0 written, 1 IN unreadable or OUT not written, 2 wrong arguments.\n",
        MaxStreamSize);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "torv encode: %s (see torv encode --help)\n", message.c_str());
    return 2;
}

}  // namespace

int RunEncode(Arguments arguments) {
    std::vector<std::string> files;
    bool optionsEnded = false;
    for (const std::string_view argument : arguments) {
        if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
            files.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            PrintEncodeHelp();
            return 0;
        } else {
            return UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    if (files.size() != 2) return UsageError("expected IN and OUT");

    std::string error;
    const auto picture = ReadImage(files[0], &error);
    if (!picture) {
        std::fprintf(stderr, "torv encode: %s\n", error.c_str());
        return 1;
    }
    const std::vector<uint8_t> stream = EncodePicture(*picture);
    if (!WriteFileAtomically(files[1], {stream}, &error)) {
        std::fprintf(stderr, "torv encode: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace torv::cli

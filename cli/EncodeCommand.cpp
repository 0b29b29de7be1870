// torv encode: a picture file as the camera would send it, for the decoder and the
// camera emulator.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Commands.h"
#include "Encoder.h"
#include "ImageFile.h"
#include "ImageFileEncoding.h"
#include "OptionParser.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintEncodeHelp() {
    // The three values fill %zu, %d and %d in the text, in that order.
    std::printf(
        TerminalText(
            "Usage: torv encode IN OUT\n"
            "Encodes the picture IN in the camera's own compressed format and writes the\n"
            "stream to OUT, as the camera sends a stored picture. The picture is cut to 4:3\n"
            "around its centre and scaled to 640 x 480 first; the stream is at most %zu\n"
            "bytes, coarser where a very detailed picture needs it.\n"
            "IN may be a BMP (24 or 32 bits), PPM (P6), PNG or JPEG file, recognised by its\n"
            "content, of at most %d megapixels and %d pixels a side; it is scaled as it is\n"
            "read, so a large picture takes little memory. OUT is replaced whole or not at\n"
            "all.\n"
            "Exit status: 0 written, 1 IN unreadable or OUT not written, 2 wrong arguments.\n"),
        MaxStreamSize, MaxImageMegapixels, MaxImageSide);
}

}  // namespace

// Encodes IN fully in memory before anything is written, so a failure to read or encode IN leaves
// OUT as it was; each failure prints its reason and returns 1.
int RunEncode(Arguments arguments) {
    std::vector<std::string> files;
    // A value here means that parsing has already ended the command, and its code is returned
    // unchanged.
    if (const std::optional<int> exit =
            OptionParser("encode", PrintEncodeHelp).Parse(arguments, &files))
        return *exit;
    // Exactly two operands are required; one or three give the usage exit code.
    if (files.size() != 2) return UsageError("encode", TerminalText("expected IN and OUT"));

    std::string error;
    // An empty result means error holds the reason.
    const std::optional<std::vector<uint8_t>> stream = EncodeImageFile(files[0], &error);
    if (!stream) {
        std::fprintf(stderr, "torv encode: %s\n", error.c_str());
        return ExitFailure;
    }
    // The stream is given as the single part of the file, which is replaced whole or not at all.
    if (!WriteFileAtomically(files[1], {*stream}, &error)) {
        std::fprintf(stderr, "torv encode: %s\n", error.c_str());
        return ExitFailure;
    }
    return ExitSuccess;
}

}  // namespace torv::cli

// torv enhance: the save-all workflow's picture improvements applied to a file.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "Enhance.h"
#include "ImageFile.h"
#include "JobTexts.h"
#include "MessageLanguage.h"
#include "OptionParser.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintEnhanceHelp() {
    // The values fill the placeholders in order: the quality range and its default, then the size
    // limits.
    std::printf(
        TerminalText(
            "Usage: torv enhance [--tone] [--saturation] [--sxga] [--quality N] IN OUT\n"
            "Improves the picture IN as TORVTool's save-all does and writes it to OUT.\n"
            "The chosen improvements are applied in this order, whatever the order of the\n"
            "options:\n"
            "  --tone         automatic tone correction (spreads the brightness levels)\n"
            "  --saturation   saturation boost (more vivid colours)\n"
            "  --sxga         pseudo-SXGA: doubles width and height (640 x 480 to 1280 x 960)\n"
            "  --quality N    JPEG quality from %d to %d (default %d); only for JPEG output\n"
            "IN may be a BMP (24 or 32 bits), PPM (P6), PNG or JPEG file, recognised by its\n"
            "content, of at most %d megapixels and %d pixels a side. OUT is written as JPEG\n"
            "when its name ends in .jpg or .jpeg, otherwise as a 24-bit BMP; it is replaced\n"
            "whole or not at all. With no option the picture is only converted.\n"
            "A JPEG OUT carries IN's Exif tags (its moment, camera and the rest) with the\n"
            "new size and this program as Software; OUT gets IN's modification time.\n"
            "Exit status: 0 written, 1 IN unreadable or OUT not written, 2 wrong arguments.\n"),
        MinJpegQuality, MaxJpegQuality, DefaultJpegQuality, MaxImageMegapixels, MaxImageSide);
}

// What the command line asked for. An empty quality means it was not given: the JPEG default then
// applies, and the check on the output name can tell an explicit --quality apart.
struct Request {
    bool tone = false;
    bool saturation = false;
    bool sxga = false;
    std::optional<int> quality;
    std::string in;
    std::string out;
};

// The comparison ignores case, so "Photo.JPG" counts while "x.jpe" does not. The path's extension
// is only its last one, so "a.tar.jpeg" gives ".jpeg".
bool NamesJpeg(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast to unsigned char keeps tolower away from negative values, which it does not accept.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg";
}

// Fills *request from the arguments; returns an exit code when the command should stop
// here (help shown or arguments wrong).
std::optional<int> Parse(Arguments arguments, Request* request) {
    // Each option is registered with a pointer into *request, and parser.Parse fills those fields.
    OptionParser parser("enhance", PrintEnhanceHelp);
    parser.Flag("--tone", &request->tone);
    parser.Flag("--saturation", &request->saturation);
    parser.Flag("--sxga", &request->sxga);
    parser.Number("--quality", TerminalText("the quality"), MinJpegQuality, MaxJpegQuality,
                  &request->quality);
    std::vector<std::string> files;
    if (const std::optional<int> exit = parser.Parse(arguments, &files)) return exit;
    if (files.size() != 2)
        return UsageError("enhance", TerminalText("needs an input and an output file"));
    request->in = files[0];
    request->out = files[1];
    // This check waits until the operands are known, because it depends on OUT's name.
    if (request->quality && !NamesJpeg(request->out))
        return UsageError("enhance",
                          Formatted(TerminalText("--quality applies to JPEG output only, "
                                                 "and %s does not end in .jpg or .jpeg"),
                                    request->out.c_str()));
    return std::nullopt;
}

}  // namespace

// Reads IN row by row into one picture, applies the requested improvements, writes OUT as JPEG or
// BMP by its name, and then copies IN's modification time onto it. Failing to read or write
// returns 1, while failing to copy the time only prints a warning.
int RunEnhance(Arguments arguments) {
    Request request;
    if (std::optional<int> exitCode = Parse(arguments, &request)) return *exitCode;
    std::string error;
    // A picture the enlargement would make too large to write is refused from its
    // header, before its pixels are read.
    std::optional<std::string> tooLarge;
    std::optional<Picture> picture(std::in_place);
    // The callback gets the size from IN's header, and returning false stops the read. With --sxga
    // the doubled size is checked, so 640 x 480 is checked as 1280 x 960, and the 2LL keeps the
    // doubling from overflowing int.
    PictureReceiver receiver(*picture, [&](int width, int height, std::string* why) {
        if (!request.sxga || AcceptableImageSize(2LL * width, 2LL * height, why)) return true;
        // The reason is kept so that the message can blame --sxga rather than give the general
        // read error.
        tooLarge = *why;
        return false;
    });
    if (!ReadImageRows(request.in, receiver, &error)) {
        if (tooLarge)
            std::fprintf(
                stderr,
                TerminalText("torv enhance: %s: --sxga would make a %s; %s was not written\n"),
                request.in.c_str(), tooLarge->c_str(), request.out.c_str());
        else
            std::fprintf(stderr, "torv enhance: %s\n", error.c_str());
        return ExitFailure;
    }
    // The fixed order tone, then saturation, then enlargement is what makes the option order
    // irrelevant.
    if (request.tone) CorrectTone(*picture);
    if (request.saturation) BoostSaturation(*picture, *picture);
    if (request.sxga) EnlargePseudoSxga(*picture);
    // The input's tags (its moment, camera, anything else) and its time go on with the
    // picture, so that a photo manager files the result under the day it was taken. Both
    // are read before OUT is written, which may be IN itself.
    std::error_code timeError;
    // If reading the time fails, timeError stays set, and the step that sets OUT's time is
    // skipped.
    const std::filesystem::file_time_type taken =
        std::filesystem::last_write_time(request.in, timeError);
    const JpegMetadata metadata{.software = SoftwareName(), .carried = ReadExifBlock(request.in)};
    const bool written =
        NamesJpeg(request.out)
            ? WriteJpeg(*picture, request.out, request.quality.value_or(DefaultJpegQuality),
                        metadata, &error)
            : WriteBmp(*picture, request.out, &error);
    if (!written) {
        std::fprintf(stderr, "torv enhance: %s\n", error.c_str());
        return ExitFailure;
    }
    // A failure to set the time also lands in timeError, so either failure prints the warning
    // below while the command still exits 0.
    if (!timeError) std::filesystem::last_write_time(request.out, taken, timeError);
    if (timeError)
        std::fprintf(stderr, TerminalText("torv enhance: %s keeps the time of its writing: %s\n"),
                     request.out.c_str(), timeError.message().c_str());
    return ExitSuccess;
}

}  // namespace torv::cli

// torv encode: a picture file as the camera would send it, for the decoder and the
// camera emulator.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Commands.h"
#include "Encoder.h"
#include "FrameScaling.h"
#include "ImageFile.h"
#include "OptionParser.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

void PrintEncodeHelp() {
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

// The picture's rows scaled to the camera's frame as they are read.
class ScalingReceiver : public RowReceiver {
  public:
    void Start(int width, int height) override {
        scaler_.emplace(width, height);
        row_.resize(static_cast<size_t>(width) * 3);
    }
    uint8_t* RowBuffer(int) override { return row_.data(); }
    void RowDone(int y) override { scaler_->AddRow(y, row_.data()); }
    Picture Frame() const { return scaler_->Frame(); }

  private:
    std::optional<FrameScaler> scaler_;
    std::vector<uint8_t> row_;
};

}  // namespace

int RunEncode(Arguments arguments) {
    std::vector<std::string> files;
    if (const std::optional<int> exit =
            OptionParser("encode", PrintEncodeHelp).Parse(arguments, &files))
        return *exit;
    if (files.size() != 2) return UsageError("encode", TerminalText("expected IN and OUT"));

    std::string error;
    ScalingReceiver frame;
    if (!ReadImageRows(files[0], frame, &error)) {
        std::fprintf(stderr, "torv encode: %s\n", error.c_str());
        return ExitFailure;
    }
    const std::vector<uint8_t> stream = EncodeFrame(frame.Frame());
    if (!WriteFileAtomically(files[1], {stream}, &error)) {
        std::fprintf(stderr, "torv encode: %s\n", error.c_str());
        return ExitFailure;
    }
    return ExitSuccess;
}

}  // namespace torv::cli

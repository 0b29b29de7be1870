/*
 * Reads an image file row by row into a FrameScaler, then encodes the scaled 640 x 480 frame.
 * ScalingReceiver hands out one buffer for every row, so each row must be finished through RowDone
 * before the next is written into it.
 */
#include "ImageFileEncoding.h"

#include "Encoder.h"
#include "FrameScaling.h"
#include "ImageFile.h"

namespace torv {
namespace {

// The picture's rows scaled to the camera's frame as they are read.
class ScalingReceiver : public RowReceiver {
  public:
    bool Start(int width, int height, std::string*) override {
        // Start must come before any RowDone or Frame, since both use the scaler made here;
        // emplace replaces any earlier one.
        scaler_.emplace(width, height);
        row_.resize(static_cast<size_t>(width) * 3);
        return true;
    }
    uint8_t* RowBuffer(int) override { return row_.data(); }
    void RowDone(int y) override { scaler_->AddRow(y, row_.data()); }
    Picture Frame() const { return scaler_->Frame(); }

  private:
    std::optional<FrameScaler> scaler_;
    std::vector<uint8_t> row_;
};

}  // namespace

std::optional<std::vector<uint8_t>> EncodeImageFile(const std::filesystem::path& file,
                                                    std::string* error) {
    ScalingReceiver frame;
    if (!ReadImageRows(file, frame, error)) return std::nullopt;
    return EncodeFrame(frame.Frame());
}

}  // namespace torv

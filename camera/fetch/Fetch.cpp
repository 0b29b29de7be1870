// Fetching one stored picture: size, transfer, one read of the data pipe, decode, and
// the hand-over file.
#include "Fetch.h"

#include <memory>
#include <new>
#include <vector>

#include "Decoder.h"
#include "Transport.h"

namespace vindel {
namespace {

constexpr uint32_t ReadGranule = 64;

// Asks for the picture's size and starts its transfer; the control device is closed
// before the pipe is opened. Zero when the camera cannot give the picture.
uint32_t RequestTransfer(uint8_t index) {
    Handle camera = OpenCamera();
    if (camera == InvalidHandle) return 0;
    RequestBlock block;
    uint32_t size = 0;
    if (PollRequest(camera, IoctlPictureInfo, index, block) && block.status() == StatusDone &&
        block.pictureSize() <= MaxPictureSize) {
        size = block.pictureSize();
        // An empty picture is nothing to transfer or decode.
        if (size == 0 || !(PollRequest(camera, IoctlPictureTransfer, index, block) &&
                           block.status() == StatusDone))
            size = 0;
    }
    CurrentDriver().close(camera);
    return size;
}

// Reads the picture from the data pipe into a zero-filled block of the rounded-up
// length. Empty when the pipe does not open or delivers less than the picture.
std::vector<uint8_t> ReceivePicture(uint32_t size) {
    Handle pipe = OpenDataPipe(DataPipeName);
    if (pipe == InvalidHandle) return {};
    std::vector<uint8_t> block;
    try {
        block.resize((size + ReadGranule - 1) / ReadGranule * ReadGranule);
    } catch (const std::bad_alloc&) {
        CurrentDriver().close(pipe);
        return {};
    }
    uint32_t received =
        CurrentDriver().read(pipe, block.data(), static_cast<uint32_t>(block.size()));
    CurrentDriver().close(pipe);
    if (received < size) return {};
    return block;
}

}  // namespace

bool FetchPicture(int index) {
    uint32_t size = RequestTransfer(static_cast<uint8_t>(index));
    if (size == 0) return false;
    std::vector<uint8_t> compressed = ReceivePicture(size);
    if (compressed.empty()) return false;
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[DecodedPictureSize]);
    if (!output) return false;
    if (DecodePicture(compressed.data(), static_cast<int32_t>(size), output.get()) == 0)
        return false;
    compressed = {};
    return WriteTempBitmap(output.get());
}

}  // namespace vindel

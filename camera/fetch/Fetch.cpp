// Fetching one stored picture: size, transfer, one read of the data pipe, decode, and
// the hand-over file.
#include "Fetch.h"

#include <memory>
#include <new>

#include "Decoder.h"
#include "Transport.h"

namespace vindel {
namespace {

constexpr uint32_t ReadGranule = 64;

// Asks for the picture's size and starts its transfer; the control device is closed
// before the pipe is opened. Zero when the camera cannot give the picture.
uint32_t RequestTransfer(Runtime& runtime, uint8_t index) {
    Handle camera = OpenCamera(runtime);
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

// Reads the picture from the data pipe into a block of the rounded-up length. Null when
// the pipe does not open or delivers less than the picture. The block is not cleared:
// the decoder reads the picture's bytes alone, and a short read refuses the picture.
std::unique_ptr<uint8_t[]> ReceivePicture(Runtime& runtime, uint32_t size) {
    Handle pipe = OpenDataPipe(runtime, DataPipeName);
    if (pipe == InvalidHandle) return nullptr;
    const uint32_t readLength = (size + ReadGranule - 1) / ReadGranule * ReadGranule;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[readLength]);
    const uint32_t received = block ? CurrentDriver().read(pipe, block.get(), readLength) : 0;
    CurrentDriver().close(pipe);
    if (received < size) return nullptr;
    return block;
}

}  // namespace

bool FetchPicture(Runtime& runtime, int index) {
    uint32_t size = RequestTransfer(runtime, static_cast<uint8_t>(index));
    if (size == 0) return false;
    std::unique_ptr<uint8_t[]> compressed = ReceivePicture(runtime, size);
    if (!compressed) return false;
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[DecodedPictureSize]);
    if (!output) return false;
    if (DecodePicture(compressed.get(), static_cast<int32_t>(size), output.get()) == 0)
        return false;
    compressed.reset();
    return WriteTempBitmap(runtime, output.get());
}

}  // namespace vindel

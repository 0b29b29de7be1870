/*
 * Implements PictureSource on top of the camera library. Count loads the library and returns its
 * picture count. Fetch, under a hand-over hold, has the camera store picture number-1 as a
 * temporary bitmap and loads it. It then writes the picture with PictureWriter to
 * InMemoryFileServices, which keeps the encoded bytes instead of writing to the path, and TakeFile
 * returns them.
 */
#include "CameraSource.h"

#include "JobTexts.h"

namespace torv::mount {

// The path is ignored. file_ is replaced only when encoding succeeds.
bool InMemoryFileServices::WriteBmp(const Picture& picture, const std::filesystem::path&) {
    std::optional<std::vector<uint8_t>> bytes = EncodeBmp(picture);
    if (bytes) file_ = std::move(*bytes);
    return bytes.has_value();
}

bool InMemoryFileServices::WriteJpeg(const Picture& picture, const std::filesystem::path&,
                                     int quality, const JpegMetadata& metadata) {
    std::optional<std::vector<uint8_t>> bytes = EncodeJpeg(picture, quality, metadata);
    if (bytes) file_ = std::move(*bytes);
    return bytes.has_value();
}

CameraSource::CameraSource(const PictureSettings& settings, LockWaiter& waiter)
    : settings_(settings) {
    services_.SetLockWaiter(waiter);
}

bool CameraSource::LibraryLoads() { return services_.LoadCameraLibrary() != nullptr; }

std::optional<int> CameraSource::Count() {
    const std::unique_ptr<CameraPort> camera = services_.LoadCameraLibrary();
    if (!camera) return std::nullopt;
    const int count = camera->PictureCount();
    if (count < 0) return std::nullopt;
    return count;
}

std::optional<std::vector<uint8_t>> CameraSource::Fetch(int number) {
    Picture picture;
    {
        std::unique_ptr<CameraPort> camera = services_.LoadCameraLibrary();
        if (!camera) return std::nullopt;
        // Held until the picture is read, so that no other process's fetch replaces it.
        const HandOverHold handOver(services_);
        // Camera pictures are numbered from 0 while the folder's names start at 1, hence number -
        // 1.
        if (handOver.State() != HandOver::Held || !camera->FetchPicture(number - 1))
            return std::nullopt;
        // The library is released before the bitmap is loaded, while the hold lasts until the end
        // of the block.
        camera.reset();
        std::filesystem::path temp;
        if (!services_.LoadTempBitmap(picture, &temp)) return std::nullopt;
    }
    // Made as save-all makes the file of this number: the same writer, the same tags.
    const PictureFile file{SaveAllFile("", number, settings_.jpeg), settings_.jpeg,
                           settings_.jpeg ? settings_.quality : 0, true,
                           PictureMetadata(std::nullopt)};
    PictureWriter writer(services_, PictureWriting::InTurn);
    writer.Start(picture, nullptr, settings_.enhancements, file);
    // Any result other than Done, including a failed encode, yields no bytes.
    if (writer.Finish() != PictureWritten::Done) return std::nullopt;
    return services_.TakeFile();
}

}  // namespace torv::mount

// The camera of the runtime directory as a mount's picture source: each picture
// fetched, decoded, enhanced and encoded as `torv save-all` saves it.
#pragma once

#include <optional>
#include <vector>

#include "CameraFolder.h"
#include "ImageFile.h"
#include "PictureWriter.h"
#include "SystemServices.h"

namespace torv::mount {

// How the pictures are made, as save-all's options choose.
struct PictureSettings {
    bool jpeg = true;
    int quality = DefaultJpegQuality;
    Enhancements enhancements;
};

// The real system, with a picture's file written into memory instead of a folder.
class InMemoryFileServices : public SystemServices {
  public:
    bool WriteBmp(const Picture& picture, const std::filesystem::path& file) override;
    bool WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality,
                   const JpegMetadata& metadata) override;
    // The last file written, taken out.
    std::vector<uint8_t> TakeFile() { return std::move(file_); }

  private:
    std::vector<uint8_t> file_;
};

// libVindel.so is loaded afresh for every request: a loaded library keeps to the camera
// it first opened, and a mount outlives cameras.
class CameraSource : public PictureSource {
  public:
    // waiter (kept by reference) waits for the hand-over lock of another process.
    CameraSource(const PictureSettings& settings, LockWaiter& waiter);
    std::optional<int> Count() override;
    std::optional<std::vector<uint8_t>> Fetch(int number) override;
    // Whether libVindel.so can be loaded at all.
    bool LibraryLoads();

  private:
    const PictureSettings settings_;
    InMemoryFileServices services_;
};

}  // namespace torv::mount

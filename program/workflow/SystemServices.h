// The services of a camera job on the real system.
#pragma once

#include "JobServices.h"

namespace torv {

// The real system: libVindel.so, the local clock, the file system.
class SystemServices : public JobServices {
  public:
    std::unique_ptr<CameraPort> LoadCameraLibrary() override;
    LocalTime Now() override;
    bool CreateDirectories(const std::filesystem::path& directory) override;
    bool LoadTempBitmap(Picture& picture, std::filesystem::path* path) override;
    bool WriteBmp(const Picture& picture, const std::filesystem::path& file) override;
    bool WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality) override;
    void Sleep(std::chrono::milliseconds duration) override;

  private:
    std::vector<uint8_t> jpegBuffer_;  // kept from one picture to the next
};

}  // namespace torv

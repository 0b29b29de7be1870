// The system operations both camera jobs (save-all and interval shooting) need,
// behind one interface so the same job code runs in torvtool, in torv and against
// fakes in tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "CameraPort.h"
#include "Picture.h"

namespace torv {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class JobServices {
  public:
    virtual ~JobServices() = default;
    // Empty when the library cannot be loaded or lacks its entry.
    virtual std::unique_ptr<CameraPort> LoadCameraLibrary() = 0;
    virtual LocalTime Now() = 0;
    // Creates the directory and its missing parents; true when it exists afterwards.
    virtual bool CreateDirectories(const std::filesystem::path& directory) = 0;
    // Reads the picture a fetch left in the temporary bitmap file into picture, reusing
    // its storage; *path names that file. False when it cannot be read.
    virtual bool LoadTempBitmap(Picture& picture, std::filesystem::path* path) = 0;
    // Both writers leave either the complete new file or no file at all.
    virtual bool WriteBmp(const Picture& picture, const std::filesystem::path& file) = 0;
    virtual bool WriteJpeg(const Picture& picture, const std::filesystem::path& file,
                           int quality) = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

}  // namespace torv

// The system operations both camera jobs (save-all and interval shooting) need,
// behind one interface so the same job code runs in torvtool, in torv and against
// fakes in tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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

// A small file read whole.
struct SmallFile {
    enum class Status { Absent, Read, Unreadable } status = Status::Absent;
    std::string contents;  // when Read
    std::string error;     // when Unreadable: the path and the reason
};

class JobServices {
  public:
    virtual ~JobServices() = default;
    // Empty when the library cannot be loaded or lacks its entry.
    virtual std::unique_ptr<CameraPort> LoadCameraLibrary() = 0;
    virtual LocalTime Now() = 0;
    // Creates the directory and its missing parents; true when it exists afterwards.
    virtual bool CreateDirectories(const std::filesystem::path& directory) = 0;
    // The picture a fetch left in the temporary bitmap file; *path names that file.
    virtual std::optional<Picture> LoadTempBitmap(std::filesystem::path* path) = 0;
    // Both writers leave either the complete new file or no file at all.
    virtual bool WriteBmp(const Picture& picture, const std::filesystem::path& file) = 0;
    virtual bool WriteJpeg(const Picture& picture, const std::filesystem::path& file,
                           int quality) = 0;
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // Only a regular file of at most maxBytes is Read.
    virtual SmallFile ReadSmallFile(const std::filesystem::path& file, size_t maxBytes) = 0;
    // Readers see the old contents or the new ones, never a part; on failure the old file
    // stays as it was and *error names the path and the reason.
    virtual bool ReplaceFile(const std::filesystem::path& file, const std::string& contents,
                             std::string* error) = 0;
};

}  // namespace torv

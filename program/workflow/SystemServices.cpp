#include "SystemServices.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <system_error>
#include <thread>

#include "CameraLibrary.h"
#include "ImageFile.h"
#include "RuntimeDirectory.h"

namespace torv {

std::unique_ptr<CameraPort> SystemServices::LoadCameraLibrary() { return CameraLibrary::Load(); }

LocalTime SystemServices::Now() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(now.tv_nsec / 1000000)};
}

bool SystemServices::CreateDirectories(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    return std::filesystem::is_directory(directory, error);
}

NewFolder SystemServices::CreateNewDirectory(const std::filesystem::path& directory) {
    // "dir/" names dir: its parent is the parent of dir.
    const std::filesystem::path own =
        directory.has_filename() ? directory : directory.parent_path();
    std::error_code error;
    if (own.has_parent_path()) std::filesystem::create_directories(own.parent_path(), error);
    // mkdir itself decides, so that two runs racing for one name never both get it.
    if (mkdir(own.c_str(), 0777) == 0) return NewFolder::Created;
    return errno == EEXIST ? NewFolder::Exists : NewFolder::Failed;
}

// Without the lock (no usable runtime directory or lock file) the fetch goes ahead
// alone, as it would for any other caller of the library.
void SystemServices::HoldHandOver() {
    handOver_.reset();
    if (std::optional<RuntimeLock> lock = RuntimeLock::Acquire(HandOverLockName))
        handOver_.emplace(std::move(*lock));
}

void SystemServices::ReleaseHandOver() { handOver_.reset(); }

std::optional<Picture> SystemServices::LoadTempBitmap(std::filesystem::path* path) {
    const std::optional<std::filesystem::path> temp = TempBitmapPath();
    if (!temp) return std::nullopt;
    *path = *temp;
    // Only the file the library wrote: never through a link planted in its place.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(*temp, error)))
        return std::nullopt;
    return ReadImage(*temp, nullptr);
}

bool SystemServices::WriteBmp(const Picture& picture, const std::filesystem::path& file) {
    lastWriteError_.clear();
    return torv::WriteBmp(picture, file, &lastWriteError_);
}

bool SystemServices::WriteJpeg(const Picture& picture, const std::filesystem::path& file,
                               int quality) {
    lastWriteError_.clear();
    return torv::WriteJpeg(picture, file, quality, &lastWriteError_);
}

void SystemServices::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace torv

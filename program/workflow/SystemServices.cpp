#include "SystemServices.h"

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

bool SystemServices::LoadTempBitmap(Picture& picture, std::filesystem::path* path) {
    const std::optional<std::filesystem::path> temp = TempBitmapPath();
    if (!temp) return false;
    *path = *temp;
    // Only the file the library wrote: never through a link planted in its place.
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(*temp, error)))
        return false;
    return ReadImageInto(*temp, picture, nullptr);
}

bool SystemServices::WriteBmp(const Picture& picture, const std::filesystem::path& file) {
    return torv::WriteBmp(picture, file, nullptr);
}

bool SystemServices::WriteJpeg(const Picture& picture, const std::filesystem::path& file,
                               int quality) {
    return torv::WriteJpeg(picture, file, quality, jpegBuffer_, nullptr);
}

void SystemServices::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

}  // namespace torv

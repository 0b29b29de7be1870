#include "SystemServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "AtomicFile.h"
#include "CameraLibrary.h"
#include "ImageFile.h"
#include "JobTexts.h"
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
            static_cast<int>(now.tv_nsec / 1000000),
            static_cast<int>(local.tm_gmtoff / 60)};
}

bool SystemServices::CreateDirectories(const std::filesystem::path& directory) {
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    std::error_code unused;
    if (std::filesystem::is_directory(directory, unused)) return true;
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    lastWriteError_ = directory.string() + ": " + error.message();
    return false;
}

NewFolder SystemServices::CreateNewDirectory(const std::filesystem::path& directory) {
    // "dir/" names dir: its parent is the parent of dir.
    const std::filesystem::path own =
        directory.has_filename() ? directory : directory.parent_path();
    std::error_code error;
    if (own.has_parent_path()) std::filesystem::create_directories(own.parent_path(), error);
    // mkdir itself decides, so that two runs racing for one name never both get it.
    if (mkdir(own.c_str(), 0777) == 0) return NewFolder::Created;
    if (errno == EEXIST) return NewFolder::Exists;
    lastWriteError_ = directory.string() + ": " + std::strerror(errno);
    return NewFolder::Failed;
}

namespace {

// Why the lock file NAME in the runtime directory could not be used: not a regular file
// of this user (EINVAL), the errno of its open or lock, or a runtime directory that
// cannot be trusted (ENOTDIR).
std::string UnusableLockText(const char* name, int error) {
    const std::string directory = RuntimeDirectoryName().string();
    if (error == ENOTDIR)
        return Formatted(JobText("実行時ディレクトリ %s を使用できません"), directory.c_str());
    const std::string reason = error == EINVAL
                                   ? JobText("このユーザーの通常のファイルではありません")
                                   : std::strerror(error);
    return Formatted(JobText("%s を使用できません: %s"), (directory + "/" + name).c_str(),
                     reason.c_str());
}

}  // namespace

HandOver SystemServices::HoldHandOver(std::string* problem) {
    handOver_.reset();
    LockWaitResult result;
    if (std::optional<RuntimeLock> lock =
            RuntimeLock::Acquire(HandOverLockName, *lockWaiter_, &result))
        handOver_.emplace(std::move(*lock));
    switch (result.end) {
        case LockWaitEnd::Locked:
            return HandOver::Held;
        case LockWaitEnd::Stopped:
            return HandOver::Stopped;
        case LockWaitEnd::Busy:
            *problem = JobText(CameraInUseText) + result.holder.Describe();
            break;
        case LockWaitEnd::Failed:
            *problem = UnusableLockText(HandOverLockName, result.error);
            break;
    }
    return HandOver::Failed;
}

void SystemServices::ReleaseHandOver() { handOver_.reset(); }

namespace {

class OpenTemp : public TempBitmap {
  public:
    OpenTemp(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~OpenTemp() override { close(fd_); }
    OpenTemp(const OpenTemp&) = delete;
    OpenTemp& operator=(const OpenTemp&) = delete;
    bool ReadInto(Picture& picture) override { return ReadImageInto(fd_, picture); }
    std::optional<BmpRows> Rows() override { return BmpRows::Open(fd_, size_); }

  private:
    const int fd_;
    const uint64_t size_;
};

}  // namespace

std::unique_ptr<TempBitmap> SystemServices::OpenTempBitmap(std::filesystem::path* path) {
    const std::optional<std::filesystem::path> temp = TempBitmapPath();
    if (!temp) return nullptr;
    *path = *temp;
    // Only the file the library wrote: never through a link planted in its place, and
    // never a FIFO that would keep the run waiting.
    const int fd = open(temp->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<OpenTemp>(fd, static_cast<uint64_t>(status.st_size));
}

bool SystemServices::WriteBmp(const Picture& picture, const std::filesystem::path& file) {
    lastWriteError_.clear();
    return torv::WriteBmp(picture, file, &lastWriteError_);
}

bool SystemServices::WriteJpeg(const Picture& picture, const std::filesystem::path& file,
                               int quality, const JpegMetadata& metadata) {
    lastWriteError_.clear();
    return torv::WriteJpeg(picture, file, quality, metadata, jpegBuffer_, &lastWriteError_);
}

bool SystemServices::WriteJpeg(BmpRows& rows, const std::filesystem::path& file, int quality,
                               const JpegMetadata& metadata) {
    lastWriteError_.clear();
    return torv::WriteJpeg(rows, file, quality, metadata, jpegBuffer_, &lastWriteError_);
}

void SystemServices::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

SmallFile SystemServices::ReadSmallFile(const std::filesystem::path& file, size_t maxBytes) {
    SmallFile result;
    // Non-blocking, so a FIFO planted under the name cannot hold the run up.
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return result;
    result.status = SmallFile::Status::Unreadable;
    const auto fail = [&](const std::string& why) {
        result.error = file.string() + ": " + why;
        if (fd >= 0) close(fd);
        return result;
    };
    if (fd < 0) return fail(std::strerror(errno));
    struct stat status {};
    if (fstat(fd, &status) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return fail(JobText("通常のファイルではありません"));
    if (static_cast<uint64_t>(status.st_size) > maxBytes)
        return fail(JobText("ファイルが大きすぎます"));
    // One byte more than fstat promised shows a file that grew meanwhile.
    std::string contents(static_cast<size_t>(status.st_size) + 1, '\0');
    size_t filled = 0;
    while (filled < contents.size()) {
        const ssize_t got = read(fd, contents.data() + filled, contents.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(std::strerror(errno));
        if (got == 0) break;
        filled += static_cast<size_t>(got);
    }
    if (filled == contents.size()) return fail(JobText("読み込み中に変更されました"));
    close(fd);
    contents.resize(filled);
    result.status = SmallFile::Status::Read;
    result.contents = std::move(contents);
    return result;
}

bool SystemServices::ReplaceFile(const std::filesystem::path& file, const std::string& contents,
                                 std::string* error) {
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(contents.data()), contents.size());
    return WriteFileAtomically(file, {bytes}, error, SpecialOutput::Replace);
}

}  // namespace torv

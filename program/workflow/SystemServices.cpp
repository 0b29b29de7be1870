#include "SystemServices.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "AtomicFile.h"
#include "BitmapHeader.h"
#include "CameraLibrary.h"
#include "ImageFile.h"
#include "JobTexts.h"
#include "LockWait.h"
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

namespace {

// One spelling of a folder's name: "a//b/" and "a/b" are one folder.
std::filesystem::path FolderName(const std::filesystem::path& folder) {
    const std::filesystem::path normal = folder.lexically_normal();
    return normal.has_filename() || !normal.has_parent_path() ? normal : normal.parent_path();
}

// Makes the missing parents of folder; false with *error naming the folder and the
// reason a parent could not be made (a read-only disk says so, not "No such file").
bool CreateParents(const std::filesystem::path& folder, std::string* error) {
    const std::filesystem::path parent = FolderName(folder).parent_path();
    if (parent.empty()) return true;
    std::error_code failure;
    std::filesystem::create_directories(parent, failure);
    if (!failure) return true;
    *error = folder.string() + ": " + failure.message();
    return false;
}

}  // namespace

bool SystemServices::CreateDirectories(const std::filesystem::path& directory) {
    // Opened once for a run: its files go into this directory whatever its path comes to
    // name later.
    if (runFolder_ && FolderName(runFolder_->path()) == FolderName(directory)) return true;
    runFolder_.reset();
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    std::string why;
    if (std::optional<Folder> folder = Folder::Open(FolderName(directory), &why)) {
        runFolder_ = std::move(folder);
        return true;
    }
    lastWriteError_ = error ? directory.string() + ": " + error.message() : why;
    return false;
}

NewFolder SystemServices::CreateNewDirectory(const std::filesystem::path& directory) {
    runFolder_.reset();
    if (!CreateParents(directory, &lastWriteError_)) return NewFolder::Failed;
    switch (Folder::MakeNew(directory, &runFolder_, &lastWriteError_)) {
        case Folder::Made::Created:
            return NewFolder::Created;
        case Folder::Made::Exists:
            return NewFolder::Exists;
        case Folder::Made::Failed:
            break;
    }
    return NewFolder::Failed;
}

bool SystemServices::RemoveEmptyDirectory(const std::filesystem::path& directory) {
    if (runFolder_ && FolderName(runFolder_->path()) == FolderName(directory))
        return runFolder_->RemoveIfEmpty();
    return rmdir(directory.c_str()) == 0;
}

void SystemServices::CloseFolder() { runFolder_.reset(); }

FileTarget SystemServices::TargetOf(const std::filesystem::path& file) const {
    if (runFolder_ && FolderName(runFolder_->path()) == FolderName(file.parent_path()))
        return FileTarget(*runFolder_, file.filename(), Durability::Durable);
    FileTarget target(file);
    target.durability = Durability::Durable;
    return target;
}

namespace {

std::string RuntimeDirectoryRefusedText() {
    return Formatted(JobText("実行時ディレクトリ %s を使用できません"),
                     RuntimeDirectoryName().c_str());
}

// What the lock file NAME in the runtime directory is, when it is not a regular file of
// this user with a single name.
std::string WrongKindOfLockFile(const char* name) {
    struct stat named {};
    const std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open();
    if (!runtime || fstatat(runtime->fd(), name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return JobText("このユーザーの通常のファイルではありません");
    if (S_ISDIR(named.st_mode)) return JobText("ディレクトリです");
    if (S_ISLNK(named.st_mode)) return JobText("シンボリックリンクです");
    if (!S_ISREG(named.st_mode)) return JobText("通常のファイルではありません");
    if (named.st_uid != geteuid()) return JobText("別のユーザーのものです");
    return JobText("ほかの名前 (ハードリンク) も持っています");
}

// Why the lock file NAME in the runtime directory could not be used: not a regular file
// of this user with one name (EINVAL), the errno of its open or lock, or a runtime
// directory that cannot be trusted (ENOTDIR).
std::string UnusableLockText(const char* name, int error) {
    const std::string directory = RuntimeDirectoryName().string();
    if (error == ENOTDIR) return RuntimeDirectoryRefusedText();
    const std::string reason = error == EINVAL ? WrongKindOfLockFile(name) : std::strerror(error);
    return Formatted(JobText("%s を使用できません: %s"), (directory + "/" + name).c_str(),
                     reason.c_str());
}

}  // namespace

HandOver SystemServices::HoldHandOver(std::string* problem) {
    handOver_.reset();
    LockWaitResult result{LockWaitEnd::Failed, {}, ENOTDIR};
    if (std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open())
        if (std::optional<RuntimeLock> lock =
                RuntimeLock::Acquire(*runtime, HandOverLockName, *lockWaiter_, &result))
            handOver_.emplace(HeldHandOver{std::move(*runtime), std::move(*lock)});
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

std::string SystemServices::RuntimeDirectoryProblem() {
    DirectoryFault fault;
    if (const std::optional<RuntimeDirectoryHandle> runtime =
            RuntimeDirectoryHandle::Open(&fault)) {
        // The library finds no camera when it cannot lock the camera either.
        const int lock = OpenOwnRegularFile(runtime->fd(), CameraLockName);
        if (lock >= 0) {
            close(lock);
            return {};
        }
        return UnusableLockText(CameraLockName, errno);
    }
    std::string reason;
    switch (fault.kind) {
        case DirectoryFault::None:
            return {};
        case DirectoryFault::Unopenable:
            if (fault.detail == ENOENT) return {};
            reason = std::strerror(fault.detail);
            break;
        case DirectoryFault::Link:
            reason = JobText("シンボリックリンクです");
            break;
        case DirectoryFault::NotADirectory:
            reason = JobText("ディレクトリではありません");
            break;
        case DirectoryFault::NotOwned:
            reason = JobText("別のユーザーのものです");
            break;
        case DirectoryFault::OpenToOthers:
            reason = Formatted(
                JobText("グループか他人がアクセスできます (モード %04o、0700 であるべきです)"),
                static_cast<unsigned>(fault.detail));
            break;
    }
    return RuntimeDirectoryRefusedText() + ": " + reason;
}

std::string SystemServices::HandOverProblem() {
    const std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open();
    if (!runtime) return RuntimeDirectoryProblem();
    // A picture's worth of bytes in an unnamed file, gone when closed: what the fetch
    // needed room for.
    const int fd = openat(runtime->fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    int error = fd < 0 && errno != EOPNOTSUPP && errno != EISDIR ? errno : 0;
    if (fd >= 0) {
        constexpr size_t Bytes = BitmapHeaderSize + size_t{640} * 480 * 3;
        std::vector<uint8_t> zeros(64 << 10);
        for (size_t left = Bytes; left > 0 && error == 0;) {
            const ssize_t written = write(fd, zeros.data(), std::min(left, zeros.size()));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0)
                error = written < 0 ? errno : EIO;
            else
                left -= static_cast<size_t>(written);
        }
        close(fd);
    }
    if (error == 0) return {};
    return Formatted(JobText("%s: 書き込めません: %s"), (runtime->name() / TempBitmapName).c_str(),
                     std::strerror(error));
}

std::string SystemServices::CameraUser() {
    const std::optional<LockHolder> holder = RuntimeLockHolder(CameraLockName);
    // This process holds the lock itself while its own library call is under way.
    if (!holder || holder->pid == getpid()) return {};
    return holder->Describe();
}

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
    // Read in the directory the hand-over is held in, or else in one opened now.
    const std::optional<RuntimeDirectoryHandle> opened =
        handOver_ ? std::nullopt : RuntimeDirectoryHandle::Open();
    if (!handOver_ && !opened) return nullptr;
    const RuntimeDirectoryHandle& runtime = handOver_ ? handOver_->runtime : *opened;
    *path = runtime.name() / TempBitmapName;
    // Only the file the library wrote: never through a link planted in its place, and
    // never a FIFO that would keep the run waiting.
    const int fd =
        openat(runtime.fd(), TempBitmapName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
    return torv::WriteBmp(picture, TargetOf(file), &lastWriteError_);
}

bool SystemServices::WriteJpeg(const Picture& picture, const std::filesystem::path& file,
                               int quality, const JpegMetadata& metadata) {
    lastWriteError_.clear();
    return torv::WriteJpeg(picture, TargetOf(file), quality, metadata, jpegBuffer_,
                           &lastWriteError_);
}

bool SystemServices::WriteJpeg(BmpRows& rows, const std::filesystem::path& file, int quality,
                               const JpegMetadata& metadata) {
    lastWriteError_.clear();
    return torv::WriteJpeg(rows, TargetOf(file), quality, metadata, jpegBuffer_, &lastWriteError_);
}

void SystemServices::Sleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

namespace {

// Larger than the index of millions of pictures; a bigger file is refused, not cut.
constexpr off_t MaxLockedFileBytes = off_t{1} << 30;

class HeldFile : public LockedFile {
  public:
    HeldFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    ~HeldFile() override { close(fd_); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Append(std::string_view bytes, std::string* error) override {
        while (!bytes.empty()) {
            const ssize_t written = write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                *error = Formatted(JobText("%s: 書き込めません: %s"), path_.c_str(),
                                   std::strerror(written < 0 ? errno : EIO));
                return false;
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
        return true;
    }

    bool Flush(std::string* error) override {
        if (fdatasync(fd_) == 0 && FlushFolderOnce()) return true;
        *error = Formatted(JobText("%s: 書き込めません: %s"), path_.c_str(), std::strerror(errno));
        return false;
    }

  private:
    // A file that was just made has no entry on the disk until its folder is flushed.
    bool FlushFolderOnce() {
        if (folderFlushed_) return true;
        const std::filesystem::path parent = path_.parent_path();
        const int folder =
            open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folderFlushed_ = folder >= 0 && fsync(folder) == 0;
        if (folder >= 0) close(folder);
        return folderFlushed_;
    }

    const int fd_;
    const std::filesystem::path path_;
    bool folderFlushed_ = false;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The whole file from its start; false with *why on a read error.
bool ReadWhole(int fd, off_t size, std::string* contents, std::string* why) {
    if (size > MaxLockedFileBytes) {
        *why = Formatted(JobText("%d MiB より大きいファイルです"),
                         static_cast<int>(MaxLockedFileBytes >> 20));
        return false;
    }
    contents->assign(static_cast<size_t>(size), '\0');
    for (size_t filled = 0; filled < contents->size();) {
        const ssize_t got = pread(fd, contents->data() + filled, contents->size() - filled,
                                  static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            *why = got < 0 ? std::strerror(errno) : JobText("読み込み中に短くなりました");
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

LockedFileOpening SystemServices::OpenLockedFile(const std::filesystem::path& file) {
    LockedFileOpening opening;
    const auto refuse = [&](const std::string& why) {
        opening.error = file.string() + ": " + why;
        return std::move(opening);
    };
    std::error_code ignored;  // a parent that cannot be made shows as the file's own failure
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ignored);
    for (;;) {
        // Looked at before it is opened: opening a device or a FIFO can have effects.
        struct stat named {};
        if (lstat(file.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            return refuse(JobText(S_ISLNK(named.st_mode)
                                      ? Untranslated("ファイルではなくシンボリックリンクです")
                                      : Untranslated("通常のファイルではありません")));
        const int fd = open(
            file.c_str(),
            O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0) return refuse(std::strerror(errno));
        struct stat opened {};
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            return refuse(JobText("通常のファイルではありません"));
        }
        const LockWaitResult wait = WaitForLock(fd, *lockWaiter_, LockWaitLimit, PidInFile::Not);
        if (wait.end != LockWaitEnd::Locked) {
            close(fd);
            if (wait.end == LockWaitEnd::Stopped) {
                opening.status = LockedFileOpening::Status::Stopped;
                return opening;
            }
            return refuse(
                wait.end == LockWaitEnd::Busy
                    ? Formatted(JobText("%s が使用中です"), wait.holder.Describe().c_str())
                    : Formatted(JobText("ロックできません: %s"), std::strerror(wait.error)));
        }
        // The holder before us may have replaced the file: then its new one is locked.
        if (lstat(file.c_str(), &named) != 0 || !SameFile(named, opened) ||
            fstat(fd, &opened) != 0) {
            close(fd);
            continue;
        }
        std::string why;
        if (!ReadWhole(fd, opened.st_size, &opening.contents, &why)) {
            close(fd);
            return refuse(why);
        }
        opening.status = LockedFileOpening::Status::Opened;
        opening.file = std::make_unique<HeldFile>(fd, file);
        return opening;
    }
}

bool SystemServices::ReplaceFile(const std::filesystem::path& file, const std::string& contents,
                                 std::string* error) {
    const ByteSpan bytes(reinterpret_cast<const uint8_t*>(contents.data()), contents.size());
    FileTarget target(file);
    target.durability = Durability::Durable;
    return WriteFileAtomically(target, {bytes}, error, SpecialOutput::Replace);
}

}  // namespace torv

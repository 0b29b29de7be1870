// The services of a camera job on the real system.
#pragma once

#include "AtomicFile.h"
#include "FileLock.h"
#include "Folder.h"
#include "JobServices.h"

namespace torv {

// The real system: libVindel.so, the local clock, the file system.
class SystemServices : public JobServices {
  public:
    std::unique_ptr<CameraPort> LoadCameraLibrary() override;
    LocalTime Now() override;
    bool CreateDirectories(const std::filesystem::path& directory) override;
    NewFolder CreateNewDirectory(const std::filesystem::path& directory) override;
    bool RemoveEmptyDirectory(const std::filesystem::path& directory) override;
    void CloseFolder() override;
    HandOver HoldHandOver(std::string* problem) override;
    void ReleaseHandOver() override;
    std::string CameraUser() override;
    std::string HandOverProblem() override;
    std::string RuntimeDirectoryProblem() override;
    std::unique_ptr<TempBitmap> OpenTempBitmap(std::filesystem::path* path) override;
    bool WriteBmp(const Picture& picture, const std::filesystem::path& file) override;
    bool WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality,
                   const JpegMetadata& metadata) override;
    bool WriteJpeg(BmpRows& rows, const std::filesystem::path& file, int quality,
                   const JpegMetadata& metadata) override;
    std::string LastWriteError() const override { return lastWriteError_; }
    void Sleep(std::chrono::milliseconds duration) override;
    LockedFileOpening OpenLockedFile(const std::filesystem::path& file) override;
    bool ReplaceFile(const std::filesystem::path& file, const std::string& contents,
                     std::string* error) override;

    // Who waits for a lock held by another process (the plain waiter when not set): it
    // may tell the user and end the wait on a stop. It must outlive this object.
    void SetLockWaiter(LockWaiter& waiter) { lockWaiter_ = &waiter; }

  private:
    // How a file of the run is written: through the run's folder when it is one of its
    // files, and always durably, as every file written here is a result.
    FileTarget TargetOf(const std::filesystem::path& file) const;

    LockWaiter plainWaiter_;
    LockWaiter* lockWaiter_ = &plainWaiter_;
    // The hand-over lock and the runtime directory it was taken in, where the fetched
    // picture is then read.
    struct HeldHandOver {
        RuntimeDirectoryHandle runtime;
        RuntimeLock lock;
    };
    std::optional<HeldHandOver> handOver_;
    // The folder the run made (save-all) or writes into (interval), open from its making
    // or first use until the next run's.
    std::optional<Folder> runFolder_;
    std::string lastWriteError_;
    std::vector<uint8_t> jpegBuffer_;  // kept from one picture to the next
};

}  // namespace torv

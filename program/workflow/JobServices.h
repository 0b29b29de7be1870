// The system operations both camera jobs (save-all and interval shooting) need,
// behind one interface so the same job code runs in torvtool, in torv and against
// fakes in tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CameraPort.h"
#include "ImageFile.h"
#include "LocalTime.h"
#include "Picture.h"

namespace torv {

// How an attempt to hold the hand-over ended.
enum class HandOver { Held, Stopped, Failed };

// How an attempt to create a run's own folder ended.
enum class NewFolder { Created, Exists, Failed };

// A file that one process at a time holds open and locked, to read it whole and add to
// its end: the index of `torv save-all --new`.
class LockedFile {
  public:
    virtual ~LockedFile() = default;
    // Adds bytes at the end of the file; false with *error naming the path and the reason.
    virtual bool Append(std::string_view bytes, std::string* error) = 0;
    // Puts what was appended on the disk, so that it survives a power cut; false with
    // *error as Append.
    virtual bool Flush(std::string* error) = 0;
};

struct LockedFileOpening {
    enum class Status { Opened, Refused, Stopped } status = Status::Refused;
    std::unique_ptr<LockedFile> file;  // while Opened: the lock lasts as long as it
    std::string contents;              // when Opened: every byte of the file
    std::string error;                 // when Refused: the path and the reason
};

// The temporary bitmap a fetch left, held open: the next fetch puts a new file in its
// place and leaves this one as it was, so it may still be read after the hand-over.
class TempBitmap {
  public:
    virtual ~TempBitmap() = default;
    // The picture into picture, reusing its storage; false when it cannot be read.
    virtual bool ReadInto(Picture& picture) = 0;
    // Its rows, for a writer that takes them a band at a time; empty when the file is
    // not a plain 24-bit bitmap: ReadInto reads it then.
    virtual std::optional<BmpRows> Rows() { return std::nullopt; }
};

class JobServices {
  public:
    virtual ~JobServices() = default;
    // Empty when the library cannot be loaded or lacks its entry.
    virtual std::unique_ptr<CameraPort> LoadCameraLibrary() = 0;
    virtual LocalTime Now() = 0;
    // Creates the directory and its missing parents; true when it exists afterwards. The
    // run's files in it then go into the directory found now, until CloseFolder.
    virtual bool CreateDirectories(const std::filesystem::path& directory) = 0;
    // Creates the directory, and its missing parents, only when nothing has its name yet;
    // the run's files in it go into the directory made, wherever it is moved.
    virtual NewFolder CreateNewDirectory(const std::filesystem::path& directory) = 0;
    // Removes the directory when it is empty; true when it is gone.
    virtual bool RemoveEmptyDirectory(const std::filesystem::path& directory) = 0;
    // A new run: its directory is looked up afresh.
    virtual void CloseFolder() {}
    // The temporary bitmap is one file for every process of the runtime directory: a
    // job holds the hand-over from just before its fetch until it has opened the file
    // (or read the picture), so that no other process replaces the file in between.
    // A hold waits a bounded time for another process's; Failed (with *problem saying
    // why: the lock cannot be used, or its holder kept it) or Stopped (by the user)
    // means no fetch may go ahead.
    virtual HandOver HoldHandOver(std::string* problem) = 0;
    virtual void ReleaseHandOver() = 0;
    // Another process keeping the camera now ("process PID (name)"); empty otherwise.
    virtual std::string CameraUser() { return {}; }
    // Why the runtime directory is refused (the library then finds no camera), naming it;
    // empty when it is usable or missing, as the library makes it then.
    virtual std::string RuntimeDirectoryProblem() { return {}; }
    // Why a fetch could leave no picture in the temporary bitmap file: it cannot be
    // written there ("<file>: cannot write: <reason>", such as a full disk). Empty when a
    // picture fits, or the reason is not known.
    virtual std::string HandOverProblem() { return {}; }
    // Opens the temporary bitmap file a fetch left; *path names that file. Empty when it
    // cannot be opened.
    virtual std::unique_ptr<TempBitmap> OpenTempBitmap(std::filesystem::path* path) = 0;
    // Reads the picture a fetch left in the temporary bitmap file into picture, reusing
    // its storage; *path names that file. False when it cannot be read.
    bool LoadTempBitmap(Picture& picture, std::filesystem::path* path) {
        const std::unique_ptr<TempBitmap> temp = OpenTempBitmap(path);
        return temp && temp->ReadInto(picture);
    }
    // Both writers leave either the complete new file or no file at all. A job may call
    // them on a thread of its own, one write at a time, while its own thread goes on with
    // the other operations.
    virtual bool WriteBmp(const Picture& picture, const std::filesystem::path& file) = 0;
    virtual bool WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality,
                           const JpegMetadata& metadata) = 0;
    // The same from a bitmap's rows, which are never held whole where the system can
    // compress them a band at a time; false with rows.failed() when they cannot be read.
    virtual bool WriteJpeg(BmpRows& rows, const std::filesystem::path& file, int quality,
                           const JpegMetadata& metadata) {
        Picture picture(rows.width(), rows.height());
        return rows.Read(0, picture.height, picture.bytes.data()) &&
               WriteJpeg(picture, file, quality, metadata);
    }
    // Why the last write or folder creation failed, when known ("<path>: <system
    // reason>", with the step of a write between them).
    virtual std::string LastWriteError() const { return {}; }
    // What a message on a failed write of `path` names: the reason, which begins with
    // the path, or the path alone.
    std::string WriteFailure(const std::string& path) const {
        const std::string reason = LastWriteError();
        return reason.empty() ? path : reason;
    }
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // A clock that only goes forward, for the pace of a run.
    virtual std::chrono::steady_clock::time_point SteadyNow() {
        return std::chrono::steady_clock::now();
    }
    // Opens file, made (with its missing parent directories) when missing, and takes its
    // lock, waiting while another process holds it as long as a lock of the runtime
    // directory is waited for: Stopped when the user ends the wait, Refused (naming the
    // holder) when it lasts too long. Only a regular file reached without a symbolic
    // link is opened: anything else is Refused at once, before it is opened.
    virtual LockedFileOpening OpenLockedFile(const std::filesystem::path& file) = 0;
    // Readers see the old contents or the new ones, never a part; on failure the old file
    // stays as it was and *error names the path and the reason.
    virtual bool ReplaceFile(const std::filesystem::path& file, const std::string& contents,
                             std::string* error) = 0;
};

// The hand-over held for the life of the object or until Release(), when it could be.
class HandOverHold {
  public:
    explicit HandOverHold(JobServices& services)
        : state_(services.HoldHandOver(&problem_)),
          services_(state_ == HandOver::Held ? &services : nullptr) {}
    ~HandOverHold() { Release(); }
    HandOverHold(const HandOverHold&) = delete;
    HandOverHold& operator=(const HandOverHold&) = delete;
    void Release() {
        if (services_ != nullptr) services_->ReleaseHandOver();
        services_ = nullptr;
    }
    HandOver State() const { return state_; }
    const std::string& Problem() const { return problem_; }

  private:
    std::string problem_;
    HandOver state_;
    JobServices* services_;
};

}  // namespace torv

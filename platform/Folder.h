// A directory held open for the files a run makes in it: they land in that directory
// wherever it has been moved, and whatever has taken its old path since.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace torv {

class Folder {
  public:
    // Opens path as the user named it (a link on the way is followed: the user chose it).
    // Empty with *error ("<path>: <reason>") when it cannot be opened as a directory.
    static std::optional<Folder> Open(const std::filesystem::path& path, std::string* error);

    enum class Made { Created, Exists, Failed };
    // Makes the new directory path inside its existing parent and opens the directory
    // just made, never through a link, checked by device and inode; its entry in the
    // parent is flushed to the disk. Exists when the name is taken; Failed with *error.
    static Made MakeNew(const std::filesystem::path& path, std::optional<Folder>* folder,
                        std::string* error);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    int fd() const { return fd_; }
    // The name it was opened by: for messages, never for opening.
    const std::filesystem::path& path() const { return path_; }
    // Flushes its entries to the disk; false with *error.
    bool Flush(std::string* error) const;
    // Removes the directory when it is empty and still stands where MakeNew made it
    // (through the parent it was made in); true when it is gone.
    bool RemoveIfEmpty();

  private:
    Folder(int fd, int parentFd, std::filesystem::path path)
        : fd_(fd), parentFd_(parentFd), path_(std::move(path)) {}
    int fd_;
    int parentFd_;  // -1 unless made by MakeNew
    std::filesystem::path path_;
};

// "<path>: <the system's reason for code>".
std::string PathError(const std::filesystem::path& path, int code);

}  // namespace torv

/*
 * Opens or creates directories and keeps them open by descriptor, so files are later made through
 * fd() and not through the path. Open follows whatever the path names. MakeNew creates the
 * directory with mkdirat, reopens it without following links, checks that it is the same device
 * and inode it made, syncs the parent, and keeps the parent's descriptor. RemoveIfEmpty uses that
 * parent descriptor to delete only the directory it made, after comparing device and inode again.
 * Moves hand both descriptors over and leave the source at -1, so only one destructor closes them.
 */
#include "Folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace torv {
namespace {

constexpr int DirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// "dir/" names dir.
std::filesystem::path WithoutTrailingSeparator(const std::filesystem::path& path) {
    // A path such as "out/" has an empty filename, so its parent "out" is used instead; "out"
    // itself stays as it is.
    return path.has_filename() || !path.has_parent_path() ? path : path.parent_path();
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::string PathError(const std::filesystem::path& path, int code) {
    return path.string() + ": " + std::strerror(code);
}

std::optional<Folder> Folder::Open(const std::filesystem::path& path, std::string* error) {
    const std::filesystem::path own = WithoutTrailingSeparator(path);
    // An empty path opens the current directory.
    const int fd = open(own.empty() ? "." : own.c_str(), DirectoryFlags);
    if (fd < 0) {
        *error = PathError(path, errno);
        return std::nullopt;
    }
    return Folder(fd, -1, own);
}

Folder::Made Folder::MakeNew(const std::filesystem::path& path, std::optional<Folder>* folder,
                             std::string* error) {
    const std::filesystem::path own = WithoutTrailingSeparator(path);
    const std::filesystem::path parentPath = own.parent_path();
    // A bare name such as "run" has an empty parent, so it is made in the current directory.
    const int parent = open(parentPath.empty() ? "." : parentPath.c_str(), DirectoryFlags);
    if (parent < 0) {
        *error = PathError(path, errno);
        return Made::Failed;
    }
    const std::string name = own.filename().string();
    const auto fail = [&](int code) {
        close(parent);
        *error = PathError(path, code);
        return Made::Failed;
    };
    // mkdir itself decides, so that two runs racing for one name never both get it.
    if (mkdirat(parent, name.c_str(), 0777) != 0) {
        // Any entry already under the name, even a file or a link, counts as Exists and leaves
        // *folder untouched.
        if (errno != EEXIST) return fail(errno);
        close(parent);
        return Made::Exists;
    }
    struct stat made {};
    // Stats the entry itself, not a link target, so the descriptor opened next can be compared
    // with it by device and inode.
    if (fstatat(parent, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0) return fail(errno);
    const int fd = openat(parent, name.c_str(), DirectoryFlags | O_NOFOLLOW);
    if (fd < 0) return fail(errno);
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !SameFile(made, opened)) {
        close(fd);
        // Swapped between its making and its opening: nothing of the run goes there.
        return fail(EEXIST);
    }
    // Without this the new folder itself may be gone after a power cut.
    if (fsync(parent) != 0) {
        const int code = errno;
        close(fd);
        return fail(code);
    }
    // The parent descriptor stays open in the Folder, and only that object closes it.
    folder->emplace(Folder(fd, parent, own));
    return Made::Created;
}

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      parentFd_(std::exchange(other.parentFd_, -1)),
      path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        // Closes this object's own descriptors before taking over those of other, so none of them
        // leaks.
        this->~Folder();
        fd_ = std::exchange(other.fd_, -1);
        parentFd_ = std::exchange(other.parentFd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Folder::~Folder() {
    if (fd_ >= 0) close(fd_);
    if (parentFd_ >= 0) close(parentFd_);
}

bool Folder::Flush(std::string* error) const {
    if (fsync(fd_) == 0) return true;
    *error = PathError(path_, errno);
    return false;
}

bool Folder::RemoveIfEmpty() {
    // A folder from Open has no parent descriptor and is never removed.
    if (parentFd_ < 0) return false;
    const std::string name = path_.filename().string();
    struct stat named {};
    struct stat own {};
    // Only the directory made: whatever has taken its name since stays.
    if (fstatat(parentFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstat(fd_, &own) != 0 || !SameFile(named, own))
        return false;
    // unlinkat fails on a directory that is not empty, and false is returned.
    return unlinkat(parentFd_, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace torv

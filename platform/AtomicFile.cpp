#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace torv {

FileCalls& CurrentFileCalls() {
    static FileCalls calls{::fdatasync, ::fsync, ::linkat, ::renameat};
    return calls;
}

namespace {

// A temporary name unchanged for this long, and not locked by its writer, was left by
// a writer that died.
constexpr std::chrono::seconds StaleAfter{60};
constexpr int TemporaryNameAttempts = 100;

// A failure's step and errno, turned into the caller's message at the end.
struct Failure {
    const char* what;
    int code;
};

bool WriteAll(int fd, std::initializer_list<ByteSpan> pieces, Failure* failure) {
    for (ByteSpan bytes : pieces) {
        while (!bytes.empty()) {
            ssize_t written = write(fd, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                *failure = {"cannot write", written < 0 ? errno : EIO};
                return false;
            }
            bytes = bytes.subspan(static_cast<size_t>(written));
        }
    }
    return true;
}

bool CloseChecked(int fd, Failure* failure) {
    if (close(fd) == 0) return true;
    *failure = {"cannot write", errno};
    return false;
}

// The directory a file is written into, open for the whole write so that every step of
// it (the new file, its links, the rename, the flush) happens in that one directory.
class Place {
  public:
    explicit Place(const FileTarget& target)
        : shown_(target.path), name_(target.path.filename().string()) {
        if (target.folder != nullptr) {
            fd_ = target.folder->fd();
            return;
        }
        const std::filesystem::path parent = target.path.parent_path();
        fd_ = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        owned_ = fd_ >= 0;
    }
    ~Place() {
        if (owned_) close(fd_);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    const std::filesystem::path& shown() const { return shown_; }

  private:
    std::filesystem::path shown_;
    std::string name_;
    int fd_ = -1;
    bool owned_ = false;
};

// The random part of a temporary name, after ".NAME.".
constexpr size_t RandomLetters = 6;

// ".NAME." with as much of NAME as leaves room for the random letters within the longest
// name a directory takes, cut between two UTF-8 characters.
std::string TemporaryPrefix(const std::string& fileName) {
    constexpr size_t MaxKept = NAME_MAX - RandomLetters - 2;
    std::string name = fileName;
    if (name.size() > MaxKept) {
        size_t kept = MaxKept;
        while (kept > 0 && (static_cast<uint8_t>(name[kept]) & 0xc0) == 0x80) --kept;
        name.resize(kept);
    }
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) for
    // "." + name + ".".
    std::string prefix = ".";
    prefix.append(name).append(".");
    return prefix;
}

bool IsTemporaryName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + RandomLetters && name.starts_with(prefix);
}

// A name ".NAME.XXXXXX" for a file beside NAME.
std::string FreshTemporaryName(const std::string& name) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t random[RandomLetters];
    if (getrandom(random, sizeof random, 0) != sizeof random)
        for (uint8_t& r : random) r = static_cast<uint8_t>(std::rand());
    std::string temporary = TemporaryPrefix(name);
    for (uint8_t r : random) temporary += letters[r % (sizeof letters - 1)];
    return temporary;
}

// Removes the temporary files of NAME that their writers left when they died: not
// locked (a live writer holds a lock on its file), and unchanged for a while.
void RemoveStaleTemporaries(const Place& place) {
    const std::string prefix = TemporaryPrefix(place.name());
    // A listing of its own: the place's descriptor keeps its offset for nobody.
    const int listed = openat(place.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listed >= 0 ? fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        if (listed >= 0) close(listed);
        return;
    }
    const auto now = std::chrono::system_clock::now();
    while (dirent* entry = readdir(listing)) {
        if (!IsTemporaryName(entry->d_name, prefix)) continue;
        // Only regular files are opened: opening a device can have effects of its own.
        struct stat named {};
        if (fstatat(place.fd(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode))
            continue;
        int fd = openat(place.fd(), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        const bool stale =
            fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            std::chrono::system_clock::from_time_t(info.st_mtime) + StaleAfter < now &&
            flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (stale) unlinkat(place.fd(), entry->d_name, 0);
        close(fd);
    }
    closedir(listing);
}

using Modified = std::optional<std::chrono::system_clock::time_point>;

// Dates the new file before it gets its name; its access time stays as it is.
bool SetModified(int fd, Modified modified, Failure* failure) {
    if (!modified) return true;
    const auto since = modified->time_since_epoch();
    const auto whole = std::chrono::floor<std::chrono::seconds>(since);
    timespec times[2] = {{0, UTIME_OMIT}, {}};
    times[1].tv_sec = static_cast<time_t>(whole.count());
    times[1].tv_nsec = static_cast<long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole).count());
    if (futimens(fd, times) == 0) return true;
    *failure = {"cannot set its modification time", errno};
    return false;
}

// A durable file's data reaches the disk before its name does.
bool FlushData(int fd, Durability durability, Failure* failure) {
    if (durability == Durability::Volatile || CurrentFileCalls().dataSync(fd) == 0) return true;
    *failure = {"cannot write", errno};
    return false;
}

// ... and its new name in the folder right after.
bool FlushFolder(const Place& place, Durability durability, Failure* failure) {
    if (durability == Durability::Volatile || CurrentFileCalls().sync(place.fd()) == 0) return true;
    *failure = {"cannot flush its folder", errno};
    return false;
}

// Puts the finished file in place under path: linked to a fresh temporary name, then
// renamed over the old file, or linked straight to path when there is none.
bool LinkUnnamed(int fd, const Place& place, Failure* failure) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (CurrentFileCalls().link(AT_FDCWD, self.c_str(), place.fd(), place.name().c_str(),
                                AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST) {
        *failure = {"cannot write", errno};
        return false;
    }
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        const std::string temporary = FreshTemporaryName(place.name());
        if (CurrentFileCalls().link(AT_FDCWD, self.c_str(), place.fd(), temporary.c_str(),
                                    AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST) continue;
            *failure = {"cannot write", errno};
            return false;
        }
        if (CurrentFileCalls().rename(place.fd(), temporary.c_str(), place.fd(),
                                      place.name().c_str()) == 0)
            return true;
        *failure = {"cannot write", errno};
        unlinkat(place.fd(), temporary.c_str(), 0);
        return false;
    }
    *failure = {"cannot create a file beside it", EEXIST};
    return false;
}

enum class Outcome { Written, Failed, Unsupported };

// The new file without a name until it is complete. Unsupported where the file system
// (or a missing /proc) does not allow it; nothing has been left behind then.
Outcome WriteUnnamed(const Place& place, std::initializer_list<ByteSpan> pieces, Modified modified,
                     Durability durability, Failure* failure) {
    int fd = openat(place.fd(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return Outcome::Unsupported;
        *failure = {"cannot create a file beside it", errno};
        return Outcome::Failed;
    }
    // The lock tells a later writer that the name this file may get for a moment is
    // not stale.
    flock(fd, LOCK_EX);
    if (!WriteAll(fd, pieces, failure) || !SetModified(fd, modified, failure) ||
        !FlushData(fd, durability, failure)) {
        close(fd);
        return Outcome::Failed;
    }
    if (!LinkUnnamed(fd, place, failure)) {
        close(fd);
        return failure->code == ENOENT ? Outcome::Unsupported : Outcome::Failed;
    }
    return CloseChecked(fd, failure) && FlushFolder(place, durability, failure) ? Outcome::Written
                                                                                : Outcome::Failed;
}

// The new file under a temporary name, locked while it is written, then renamed.
bool WriteNamed(const Place& place, std::initializer_list<ByteSpan> pieces, Modified modified,
                Durability durability, Failure* failure) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < TemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = FreshTemporaryName(place.name());
        fd = openat(place.fd(), temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *failure = {"cannot create a file beside it", errno};
        return false;
    }
    flock(fd, LOCK_EX);
    bool written = WriteAll(fd, pieces, failure) && SetModified(fd, modified, failure) &&
                   FlushData(fd, durability, failure);
    if (!written) close(fd);
    written = written && CloseChecked(fd, failure);
    if (written && CurrentFileCalls().rename(place.fd(), temporary.c_str(), place.fd(),
                                             place.name().c_str()) == 0)
        return FlushFolder(place, durability, failure);
    if (written) *failure = {"cannot write", errno};
    unlinkat(place.fd(), temporary.c_str(), 0);
    return false;
}

// An existing device node or FIFO taking the bytes itself. Empty when path is not one
// (any more): the caller then makes a new file.
std::optional<bool> WriteThrough(const Place& place, std::initializer_list<ByteSpan> pieces,
                                 Failure* failure) {
    int fd = openat(place.fd(), place.name().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *failure = {"cannot open", errno};
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        close(fd);  // replaced by a regular file since it was looked at
        return std::nullopt;
    }
    if (!WriteAll(fd, pieces, failure)) {
        close(fd);
        return false;
    }
    return CloseChecked(fd, failure);
}

}  // namespace

bool WriteFileAtomically(const FileTarget& target, std::initializer_list<ByteSpan> pieces,
                         std::string* error, SpecialOutput special, Modified modified) {
    Failure failure{"cannot write", 0};
    std::optional<bool> written;
    const Place place(target);
    struct stat existing {};
    const bool exists =
        place.fd() >= 0 && fstatat(place.fd(), place.name().c_str(), &existing, 0) == 0;
    if (place.fd() < 0) {
        failure = {"cannot create a file beside it", errno};
        written = false;
    } else if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            failure = {"is a directory, not a file", 0};
            written = false;
        } else if (!S_ISREG(existing.st_mode) && special == SpecialOutput::WriteThrough) {
            written = WriteThrough(place, pieces, &failure);
        }
    }
    if (!written) {
        // A killed writer leaves a temporary name only where one was given: when a file
        // stood under path (the unnamed file is linked beside it before the rename) or
        // on the named path. A new name in a folder that allows unnamed files, such as
        // each picture of a save-all run, spares the listing.
        if (exists) RemoveStaleTemporaries(place);
        switch (WriteUnnamed(place, pieces, modified, target.durability, &failure)) {
            case Outcome::Written:
                written = true;
                break;
            case Outcome::Failed:
                written = false;
                break;
            case Outcome::Unsupported:
                if (!exists) RemoveStaleTemporaries(place);
                written = WriteNamed(place, pieces, modified, target.durability, &failure);
                break;
        }
    }
    if (!*written && error != nullptr)
        *error = place.shown().string() + ": " + failure.what +
                 (failure.code != 0 ? std::string(": ") + std::strerror(failure.code) : "");
    return *written;
}

}  // namespace torv

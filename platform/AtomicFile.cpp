#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace torv {
namespace {

bool Fail(const std::filesystem::path& path, const char* what, int code, std::string* error) {
    if (error != nullptr) *error = path.string() + ": " + what + ": " + std::strerror(code);
    return false;
}

bool WriteAll(int fd, ByteSpan bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::initializer_list<ByteSpan> pieces,
                         std::string* error) {
    std::filesystem::path parent = path.parent_path();
    // Appended piece by piece: GCC 12 at -O3 reports a false overlap (-Wrestrict) for
    // "." + name + ".XXXXXX".
    std::string hiddenName = ".";
    hiddenName.append(path.filename().string()).append(".XXXXXX");
    std::string pattern = (parent.empty() ? std::filesystem::path(".") : parent) / hiddenName;
    int fd = mkstemp(pattern.data());
    if (fd < 0) return Fail(path, "cannot create a file beside it", errno, error);
    bool written = true;
    for (ByteSpan piece : pieces) written = written && WriteAll(fd, piece);
    int code = errno;
    // mkstemp makes the file private; a saved picture should carry the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    written = written && fchmod(fd, 0666 & ~mask) == 0;
    if (close(fd) != 0 && written) {
        written = false;
        code = errno;
    }
    if (written && rename(pattern.c_str(), path.c_str()) == 0) return true;
    if (written) code = errno;
    unlink(pattern.c_str());
    return Fail(path, "cannot write", code, error);
}

}  // namespace torv

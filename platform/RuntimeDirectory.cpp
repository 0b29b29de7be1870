#include "RuntimeDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace torv {
namespace {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

constexpr Guid CameraInterfaceGuid = {
    0x4299B540, 0x66C0, 0x11D3, {0x9A, 0x79, 0x00, 0x80, 0xC8, 0x3C, 0x53, 0xDB}};

std::string FormatGuid(const Guid& g) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.data1,
                  g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4],
                  g.data4[5], g.data4[6], g.data4[7]);
    return text;
}

// The class name of the camera's device interface, "{4299b540-66c0-11d3-9a79-0080c83c53db}",
// formatted from its 16-byte layout.
const char* CameraInterfaceClassName() {
    static const std::string name = FormatGuid(CameraInterfaceGuid);
    return name.c_str();
}

// Opens name inside parentFd as a directory, never through a symbolic link, made
// with mode 0700 first when it is missing and asked to; then checks the opened
// directory itself, so that what is checked is what is used. -1 with *fault otherwise.
int OpenTrustedDirectory(int parentFd, const char* name, IfMissing ifMissing,
                         DirectoryFault* fault) {
    if (ifMissing == IfMissing::Create) mkdirat(parentFd, name, 0700);
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // With O_DIRECTORY a link fails as ENOTDIR: only its name tells which it was.
        struct stat named {};
        if (errno == ENOTDIR && fstatat(parentFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0)
            *fault = {S_ISLNK(named.st_mode) ? DirectoryFault::Link : DirectoryFault::NotADirectory,
                      0};
        else
            *fault = {DirectoryFault::Unopenable, errno};
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0)
        *fault = {DirectoryFault::Unopenable, errno};
    else if (info.st_uid != geteuid())
        *fault = {DirectoryFault::NotOwned, 0};
    else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        *fault = {DirectoryFault::OpenToOthers, static_cast<int>(info.st_mode & 07777)};
    else
        return fd;
    close(fd);
    return -1;
}

constexpr char DevicesName[] = "devices";

}  // namespace

std::string PathThrough(int directoryFd, std::string_view name) {
    std::string path = "/proc/self/fd/" + std::to_string(directoryFd) + "/";
    path.append(name);
    return path;
}

std::filesystem::path RuntimeDirectoryName() {
    const char* own = std::getenv("TORV_RUNTIME_DIR");
    if (own != nullptr && *own != '\0') return own;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && *xdg != '\0') return std::filesystem::path(xdg) / "torv";
    return "/tmp/torv-" + std::to_string(geteuid());
}

std::optional<RuntimeDirectoryHandle> RuntimeDirectoryHandle::Open(DirectoryFault* fault) {
    std::filesystem::path name = RuntimeDirectoryName();
    // A link named with a trailing slash is followed; the name without it is the link.
    std::string text = name.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    DirectoryFault why;
    const int fd = OpenTrustedDirectory(AT_FDCWD, text.c_str(), IfMissing::Create, &why);
    if (fault != nullptr) *fault = why;
    if (fd < 0) return std::nullopt;
    return RuntimeDirectoryHandle(fd, std::move(name));
}

RuntimeDirectoryHandle::RuntimeDirectoryHandle(RuntimeDirectoryHandle&& other) noexcept
    : fd_(other.fd_), cameraClassFd_(other.cameraClassFd_), name_(std::move(other.name_)) {
    other.fd_ = -1;
    other.cameraClassFd_ = -1;
}

RuntimeDirectoryHandle::~RuntimeDirectoryHandle() {
    if (cameraClassFd_ >= 0) close(cameraClassFd_);
    if (fd_ >= 0) close(fd_);
}

int RuntimeDirectoryHandle::CameraClassDirectory(IfMissing ifMissing) {
    if (cameraClassFd_ >= 0) return cameraClassFd_;
    DirectoryFault unused;
    const int devices = OpenTrustedDirectory(fd_, DevicesName, ifMissing, &unused);
    if (devices < 0) return -1;
    cameraClassFd_ = OpenTrustedDirectory(devices, CameraInterfaceClassName(), ifMissing, &unused);
    close(devices);
    return cameraClassFd_;
}

std::filesystem::path RuntimeDirectoryHandle::CameraClassName() const {
    return name_ / DevicesName / CameraInterfaceClassName();
}

std::optional<std::filesystem::path> PublishedCameraClassDirectory() {
    std::optional<RuntimeDirectoryHandle> runtime = RuntimeDirectoryHandle::Open();
    if (!runtime || runtime->CameraClassDirectory(IfMissing::Create) < 0) return std::nullopt;
    return runtime->CameraClassName();
}

}  // namespace torv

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

// Creates path with mode 0700 when it is missing and asked to, then checks that it
// can be trusted.
std::optional<std::filesystem::path> TrustedDirectory(const std::filesystem::path& path,
                                                      IfMissing ifMissing) {
    if (ifMissing == IfMissing::Create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (DirectoryFaultOf(path).kind != DirectoryFault::None) return std::nullopt;
    return path;
}

// The outermost RuntimeDirectoryChecksOnce alive on this thread. A plain pointer: a
// thread-local with a destructor would pin libVindel.so in memory after dlclose.
thread_local RuntimeDirectoryChecksOnce* checksOnce = nullptr;

template <typename Verdict, typename Check>
std::optional<std::filesystem::path> CheckedOnce(Verdict* verdict, Check check) {
    if (verdict == nullptr) return check();
    if (!*verdict) *verdict = check();
    return **verdict;
}

std::optional<std::filesystem::path> CheckCameraClassDirectory(IfMissing ifMissing) {
    auto runtime = RuntimeDirectory();
    if (!runtime) return std::nullopt;
    auto devices = TrustedDirectory(*runtime / "devices", ifMissing);
    if (!devices) return std::nullopt;
    return TrustedDirectory(*devices / CameraInterfaceClassName(), ifMissing);
}

}  // namespace

DirectoryFault DirectoryFaultOf(const std::filesystem::path& path) {
    // A link named with a trailing slash is followed; the name without it is the link.
    std::string name = path.string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    // Checked on the opened directory itself, not on a name that may change meanwhile.
    const int fd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) return {DirectoryFault::Link, 0};
        if (errno == ENOTDIR) return {DirectoryFault::NotADirectory, 0};
        return {DirectoryFault::Unopenable, errno};
    }
    struct stat info {};
    const int looked = fstat(fd, &info);
    close(fd);
    if (looked != 0) return {DirectoryFault::Unopenable, errno};
    if (info.st_uid != geteuid()) return {DirectoryFault::NotOwned, 0};
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {DirectoryFault::OpenToOthers, static_cast<int>(info.st_mode & 07777)};
    return {DirectoryFault::None, 0};
}

std::filesystem::path RuntimeDirectoryName() {
    const char* own = std::getenv("TORV_RUNTIME_DIR");
    if (own != nullptr && *own != '\0') return own;
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg != nullptr && *xdg != '\0') return std::filesystem::path(xdg) / "torv";
    return "/tmp/torv-" + std::to_string(geteuid());
}

RuntimeDirectoryChecksOnce::RuntimeDirectoryChecksOnce() : outermost_(checksOnce == nullptr) {
    if (outermost_) checksOnce = this;
}

RuntimeDirectoryChecksOnce::~RuntimeDirectoryChecksOnce() {
    if (outermost_) checksOnce = nullptr;
}

std::optional<std::filesystem::path> RuntimeDirectory() {
    return CheckedOnce(checksOnce ? &checksOnce->runtime_ : nullptr,
                       [] { return TrustedDirectory(RuntimeDirectoryName(), IfMissing::Create); });
}

std::optional<std::filesystem::path> CameraClassDirectory(IfMissing ifMissing) {
    const bool reusable = checksOnce != nullptr && ifMissing == IfMissing::Fail;
    return CheckedOnce(reusable ? &checksOnce->cameraClass_ : nullptr,
                       [ifMissing] { return CheckCameraClassDirectory(ifMissing); });
}

std::optional<std::filesystem::path> TempBitmapPath() {
    auto runtime = RuntimeDirectory();
    if (!runtime) return std::nullopt;
    return *runtime / "chtemp.bmp";
}

}  // namespace torv

#include "RuntimeDirectory.h"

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

// A directory (not a link) owned by the effective user and not writable by group or
// others.
bool IsTrustedDirectory(const std::filesystem::path& path) {
    // lstat follows a link named with a trailing slash; the name without it is the link.
    std::string name = path.string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    struct stat info {};
    if (lstat(name.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Creates path with mode 0700 when it is missing and asked to, then checks that it
// can be trusted.
std::optional<std::filesystem::path> TrustedDirectory(const std::filesystem::path& path,
                                                      IfMissing ifMissing) {
    if (ifMissing == IfMissing::Create && mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    if (!IsTrustedDirectory(path)) return std::nullopt;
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

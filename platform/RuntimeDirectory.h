// The per-user runtime directory shared by libVindel, the programs and the camera
// driver: where the device registry lives and where a fetched picture is handed over.
#pragma once

#include <filesystem>
#include <optional>

namespace torv {

// $TORV_RUNTIME_DIR, else $XDG_RUNTIME_DIR/torv, else /tmp/torv-<uid>, unchecked.
std::filesystem::path RuntimeDirectoryName();

// Why a directory cannot be trusted as the runtime directory or a part of it.
struct DirectoryFault {
    enum Kind {
        None,
        Unopenable,  // detail: errno (ENOENT when missing)
        Link,        // a symbolic link, never followed
        NotADirectory,
        NotOwned,      // owned by another user than the effective one
        OpenToOthers,  // group or others have some access; detail: the mode
    } kind = None;
    int detail = 0;
};
DirectoryFault DirectoryFaultOf(const std::filesystem::path& path);

// RuntimeDirectoryName(), created with
// mode 0700 when missing. Empty when the directory is not one we may trust
// (DirectoryFaultOf): not a directory (a symbolic link is refused), not owned by the
// effective user, or open to group or others in any way.
std::optional<std::filesystem::path> RuntimeDirectory();

enum class IfMissing { Fail, Create };

// The class directory of the camera's device interface inside the registry,
// <runtime>/devices/<interface class>, when it is trusted like the runtime directory
// itself. Clients never create it (IfMissing::Fail): the driver side publishes it.
std::optional<std::filesystem::path> CameraClassDirectory(IfMissing ifMissing);

// <runtime>/chtemp.bmp, the hand-over file of a fetched picture.
std::optional<std::filesystem::path> TempBitmapPath();

// One camera command looks up the runtime directory for its lock, twice for the
// registry and once for the hand-over file. While an object of this class lives, the
// calling thread checks the runtime directory and the registry's class directory (for
// IfMissing::Fail) once and reuses the verdict, whatever it was. Nested objects share
// the outermost one's verdicts.
class RuntimeDirectoryChecksOnce {
  public:
    RuntimeDirectoryChecksOnce();
    ~RuntimeDirectoryChecksOnce();
    RuntimeDirectoryChecksOnce(const RuntimeDirectoryChecksOnce&) = delete;
    RuntimeDirectoryChecksOnce& operator=(const RuntimeDirectoryChecksOnce&) = delete;

  private:
    using Verdict = std::optional<std::optional<std::filesystem::path>>;
    friend std::optional<std::filesystem::path> RuntimeDirectory();
    friend std::optional<std::filesystem::path> CameraClassDirectory(IfMissing ifMissing);
    Verdict runtime_;
    Verdict cameraClass_;
    bool outermost_;
};

}  // namespace torv

// The per-user runtime directory shared by libVindel, the programs and the camera
// driver: where the device registry lives and where a fetched picture is handed over.
#pragma once

#include <filesystem>
#include <optional>

namespace torv {

// $TORV_RUNTIME_DIR, else $XDG_RUNTIME_DIR/torv, else /tmp/torv-<uid>; created with
// mode 0700 when missing. Empty when the directory is not one we may trust: not a
// directory (a symbolic link is refused), not owned by the effective user, or
// writable by group or others.
std::optional<std::filesystem::path> RuntimeDirectory();

// The class directory of the camera's device interface inside the registry, when it
// exists and is trusted like the runtime directory itself. Never created here: the
// driver publishes it.
std::optional<std::filesystem::path> CameraClassDirectory();

// The same, created (with devices/) when missing; for the driver side.
std::optional<std::filesystem::path> CreateCameraClassDirectory();

// <runtime>/chtemp.bmp, the hand-over file of a fetched picture.
std::optional<std::filesystem::path> TempBitmapPath();

// True when path is a directory (not a link) owned by the effective user and not
// writable by group or others.
bool IsTrustedDirectory(const std::filesystem::path& path);

// The class name of the camera's device interface, "{4299b540-66c0-11d3-9a79-0080c83c53db}",
// formatted from its 16-byte layout.
const char* CameraInterfaceClassName();

}  // namespace torv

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

enum class IfMissing { Fail, Create };

// The class directory of the camera's device interface inside the registry,
// <runtime>/devices/<interface class>, when it is trusted like the runtime directory
// itself. Clients never create it (IfMissing::Fail): the driver side publishes it.
std::optional<std::filesystem::path> CameraClassDirectory(IfMissing ifMissing);

// <runtime>/chtemp.bmp, the hand-over file of a fetched picture.
std::optional<std::filesystem::path> TempBitmapPath();

}  // namespace torv

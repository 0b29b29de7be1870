// A camera folder served as a read-only FUSE file system.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "CameraFolder.h"

namespace torv::mount {

// Why a directory cannot take the mount ("is not empty", the system's reason); empty
// when it can.
std::string MountPointProblem(const std::filesystem::path& mountPoint);

enum class Serving { Ended, MountFailed, SetUpFailed };

// Mounts the folder read-only, without set-user-ID, devices or programs, for this user
// alone, and serves it until it is unmounted or SIGTERM, SIGINT or SIGHUP arrives; then
// unmounts it. Detaches from the terminal once mounted unless foreground. `mounted` runs
// once the mount is in place, before detaching.
Serving ServeFolder(CameraFolder& folder, const std::filesystem::path& mountPoint, bool foreground,
                    const std::function<void()>& mounted);

// Whether the file system is ending (a signal or an unmount): a wait may give up.
bool MountEnding();

}  // namespace torv::mount

// The per-user runtime directory shared by libVindel, the programs and the camera
// driver: where the device registry lives and where a fetched picture is handed over.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// The hand-over file of a fetched picture, inside the runtime directory.
inline constexpr char TempBitmapName[] = "chtemp.bmp";

enum class IfMissing { Fail, Create };

// A name inside the directory open as directoryFd, as a path that reaches it through
// that descriptor: for the calls that take a path alone (connect, bind, a whole-file
// writer), so that they never resolve the directory's own name again.
std::string PathThrough(int directoryFd, std::string_view name);

// The runtime directory of one command, opened once: everything inside it is reached
// through this descriptor, so a directory renamed away and replaced by another (someone
// else's, or a link) after the open changes nothing for the command.
class RuntimeDirectoryHandle {
  public:
    // Opens RuntimeDirectoryName(), created with mode 0700 when missing, never through
    // a symbolic link, and checks the opened directory: owned by the effective user,
    // no access at all for group and others. Empty otherwise, with *fault saying why.
    static std::optional<RuntimeDirectoryHandle> Open(DirectoryFault* fault = nullptr);

    RuntimeDirectoryHandle(RuntimeDirectoryHandle&& other) noexcept;
    RuntimeDirectoryHandle& operator=(RuntimeDirectoryHandle&&) = delete;
    RuntimeDirectoryHandle(const RuntimeDirectoryHandle&) = delete;
    RuntimeDirectoryHandle& operator=(const RuntimeDirectoryHandle&) = delete;
    ~RuntimeDirectoryHandle();

    int fd() const { return fd_; }
    // The name it was opened by: for messages and device paths, never for opening.
    const std::filesystem::path& name() const { return name_; }

    // The class directory of the camera's device interface, devices/<interface class>,
    // opened through this handle and trusted like the runtime directory itself; -1 when
    // it is missing or refused. Clients never create it (IfMissing::Fail): the driver
    // side publishes it. Once opened it is kept for the life of the handle.
    int CameraClassDirectory(IfMissing ifMissing);
    // Its name, under name(): what device paths begin with.
    std::filesystem::path CameraClassName() const;

  private:
    RuntimeDirectoryHandle(int fd, std::filesystem::path name) : fd_(fd), name_(std::move(name)) {}
    int fd_;
    int cameraClassFd_ = -1;
    std::filesystem::path name_;
};

// For the driver side, which publishes its sockets by path: the camera's class
// directory, created (mode 0700) and checked through a fresh handle. Empty when the
// runtime directory or the registry cannot be trusted.
std::optional<std::filesystem::path> PublishedCameraClassDirectory();

}  // namespace torv

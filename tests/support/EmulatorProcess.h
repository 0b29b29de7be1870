// A real torv-camera process for a test, in a private runtime directory.
//
//   torv::testing::EmulatorProcess camera;            // private runtime dir, env set
//   WriteBytes(camera.StoreDir() / "a.torv", bytes);   // prepare the picture memory
//   ASSERT_TRUE(camera.Start({"--busy", "3"}));        // waits for "serving"
//   ... dlopen libVindel.so, send commands ...
//   // destruction: SIGTERM, wait, restore TORV_RUNTIME_DIR, remove the directory
//
// Construction makes a fresh runtime directory (mode 0700) with an empty store folder
// and points TORV_RUNTIME_DIR of the test process at it; the camera process inherits
// it, and so does any library the test loads. Start may be called more than once to
// serve several cameras in that directory (give each its own --name and --store).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace torv::testing {

class EmulatorProcess {
  public:
    EmulatorProcess();
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // The torv-camera binary of this build, for tests that run it themselves.
    static std::filesystem::path Program() { return TORV_CAMERA_PATH; }

    const std::filesystem::path& RuntimeDir() const { return runtime_.path(); }
    // <runtime>/store, created empty; passed as --store unless the arguments name one.
    const std::filesystem::path& StoreDir() const { return store_; }

    // Starts torv-camera with these extra arguments and waits (up to 10 s) until it
    // serves. A failure names the reason and carries the camera's stderr.
    ::testing::AssertionResult Start(const std::vector<std::string>& arguments = {});

    // The socket of the camera started last (empty before a successful Start).
    const std::filesystem::path& SocketPath() const { return socketPath_; }

    // The signal (SIGTERM or SIGINT) to every camera, then waits for them; true when
    // all exited with 0.
    bool Stop(int signal = SIGTERM);
    // The signal to every camera, without waiting (SIGSTOP freezes them, SIGCONT thaws).
    void Signal(int signal);
    // SIGKILL to every camera: their sockets stay behind with nobody serving them.
    void Kill();
    // The same to the camera started first only.
    void KillFirst();

  private:
    struct Child {
        pid_t pid;
        std::filesystem::path stderrFile;
    };
    std::string ChildErrors(const Child& child) const;

    PrivateRuntimeDirectory runtime_;
    std::filesystem::path store_;
    std::filesystem::path socketPath_;
    std::vector<Child> children_;
};

}  // namespace torv::testing

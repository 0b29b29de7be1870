// The real system as a terminal command uses it: whatever keeps the command waiting for
// more than a second is told on stderr, and Ctrl-C ends a wait for a lock at once.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "SystemServices.h"

namespace torv {

// Waits for a lock the program takes itself.
class TerminalLockWaiter : public LockWaiter {
  public:
    explicit TerminalLockWaiter(std::string prefix) : prefix_(std::move(prefix)) {}
    bool Pause(std::chrono::milliseconds length) override;
    void StillWaiting(const LockHolder& holder) override;

  private:
    std::string prefix_;
};

// Watches the camera library's commands from a thread of its own: one that has taken a
// second (waiting for the camera lock, or for a driver that does not answer) is told once.
class CameraCallWatch {
  public:
    explicit CameraCallWatch(std::string prefix);
    ~CameraCallWatch();
    CameraCallWatch(const CameraCallWatch&) = delete;
    CameraCallWatch& operator=(const CameraCallWatch&) = delete;
    void Begin();
    void End();

  private:
    void Watch();

    std::string prefix_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned calls_ = 0;  // begun so far
    bool inCall_ = false;
    bool quit_ = false;
    std::thread thread_;
};

class TerminalServices : public SystemServices {
  public:
    // prefix starts each line told, as "torv save-all: ".
    explicit TerminalServices(const std::string& prefix);
    std::unique_ptr<CameraPort> LoadCameraLibrary() override;

  private:
    TerminalLockWaiter lockWaiter_;
    CameraCallWatch watch_;
};

}  // namespace torv

// The real system as TORVTool's runs use it off the window thread: the user's stop ends
// a wait for the hand-over lock at once, and the window can see that a run has been
// waiting (for a lock, or inside a camera command) long enough to say so.
#pragma once

#include <atomic>

#include "SystemServices.h"

namespace torv::gui {

class WindowServices : public torv::SystemServices {
  public:
    WindowServices();
    std::unique_ptr<torv::CameraPort> LoadCameraLibrary() override;
    torv::HandOver HoldHandOver(std::string* problem) override;

    // A stop ends the lock waits of the run under way, and of any until Resume().
    void Stop() { stopped_ = true; }
    void Resume() { stopped_ = false; }
    // Whether the run has been in one wait (for the hand-over, or a camera command) for
    // LockWaitNotice by now.
    bool Waiting() const;

    // Marks one wait: from construction to destruction.
    class WaitSpan {
      public:
        explicit WaitSpan(const WindowServices& services);
        ~WaitSpan();
        WaitSpan(const WaitSpan&) = delete;
        WaitSpan& operator=(const WaitSpan&) = delete;

      private:
        const WindowServices& services_;
    };

  private:
    class StoppableWaiter : public torv::LockWaiter {
      public:
        explicit StoppableWaiter(const std::atomic<bool>& stopped) : stopped_(stopped) {}
        bool Pause(std::chrono::milliseconds length) override {
            return !stopped_ && LockWaiter::Pause(length);
        }

      private:
        const std::atomic<bool>& stopped_;
    };

    std::atomic<bool> stopped_{false};
    StoppableWaiter waiter_{stopped_};
    // When the wait under way began, in steady-clock ticks; 0 when there is none.
    mutable std::atomic<torv::LockWaiter::Clock::rep> waitingSince_{0};
};

}  // namespace torv::gui

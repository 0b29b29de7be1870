/*
 * Wraps the system services so each camera command and each hand-over lock attempt is timed by a
 * WaitSpan. The span stores its start tick in the atomic waitingSince_, and Waiting() compares
 * that against LockWaitNotice from any thread. Lock pauses go through StoppableWaiter, registered
 * in the constructor, so Stop() cuts them short.
 */
#include "WindowServices.h"

namespace torv::gui {
namespace {

using Clock = torv::LockWaiter::Clock;

// Every camera command marked as a wait: one that takes long waits for the camera lock
// or for a driver that does not answer.
class CameraWaits : public torv::CameraPort {
  public:
    CameraWaits(std::unique_ptr<torv::CameraPort> library, const WindowServices& services)
        : library_(std::move(library)), services_(services) {}
    int32_t Send(int32_t code) const override {
        // The span covers the whole library call, so a command that hangs reads as a wait.
        const WindowServices::WaitSpan wait(services_);
        return library_->Send(code);
    }

  private:
    std::unique_ptr<torv::CameraPort> library_;
    const WindowServices& services_;
};

}  // namespace

// Lock waits from now on pause through waiter_, which gives up once stopped_ is set.
WindowServices::WindowServices() { SetLockWaiter(waiter_); }

std::unique_ptr<torv::CameraPort> WindowServices::LoadCameraLibrary() {
    std::unique_ptr<torv::CameraPort> library = SystemServices::LoadCameraLibrary();
    // A failed load passes through as null, unwrapped.
    if (!library) return nullptr;
    return std::make_unique<CameraWaits>(std::move(library), *this);
}

torv::HandOver WindowServices::HoldHandOver(std::string* problem) {
    const WaitSpan wait(*this);
    return SystemServices::HoldHandOver(problem);
}

bool WindowServices::Waiting() const {
    // For example, if LockWaitNotice were one second, a span begun 1.5 s ago reads as waiting and
    // one begun 0.5 s ago does not. A zero start means no span is open.
    const Clock::rep since = waitingSince_;
    return since != 0 &&
           Clock::now() - Clock::time_point(Clock::duration(since)) >= torv::LockWaitNotice;
}

WindowServices::WaitSpan::WaitSpan(const WindowServices& services) : services_(services) {
    services_.waitingSince_ = Clock::now().time_since_epoch().count();
}

WindowServices::WaitSpan::~WaitSpan() { services_.waitingSince_ = 0; }

}  // namespace torv::gui

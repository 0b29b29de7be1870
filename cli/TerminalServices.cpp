/*
 * Wraps the system services a terminal command uses so that long waits are told on stderr.
 * TerminalServices installs a TerminalLockWaiter, which gives up a lock wait once an interrupt is
 * requested and names the lock's holder while it waits. Each camera library it loads is wrapped in
 * a WatchedCamera, which brackets every Send between Begin and End on the shared CameraCallWatch.
 * That watch's own thread sleeps under one mutex until a call begins. If the same call is still
 * running after LockWaitNotice, it writes one line saying whether another process holds the camera
 * lock or the camera is slow to answer.
 */
#include "TerminalServices.h"

#include <unistd.h>

#include <cstdio>

#include "AllSignalsBlocked.h"
#include "CameraLibrary.h"
#include "FileLock.h"
#include "MessageLanguage.h"
#include "RuntimeDirectory.h"
#include "TerminalJob.h"
#include "TerminalText.h"

namespace torv {
namespace {

// A library command routed past the watch.
class WatchedCamera : public CameraPort {
  public:
    // The watch is held by reference, so it must outlive this wrapper.
    WatchedCamera(std::unique_ptr<CameraPort> library, CameraCallWatch& watch)
        : library_(std::move(library)), watch_(watch) {}
    int32_t Send(int32_t code) const override {
        // Begin raises the call count, so the watch thread sees a new call even when the previous
        // one ended within the notice time.
        watch_.Begin();
        const int32_t result = library_->Send(code);
        watch_.End();
        return result;
    }

  private:
    std::unique_ptr<CameraPort> library_;
    CameraCallWatch& watch_;
};

// What a library command that takes long waits for: another process's camera lock, or
// (holding it) the camera's answer.
std::string CameraWaitText() {
    // A holder that is this process, or no holder at all, means the wait is for the camera itself.
    const std::optional<LockHolder> holder = RuntimeLockHolder(CameraLockName);
    if (holder && holder->pid != getpid())
        return Formatted(
            cli::TerminalText(
                "waiting for the camera, in use by %s (at most 30 s; Ctrl-C gives up)"),
            holder->Describe().c_str());
    return cli::TerminalText("waiting for the camera to answer (at most 30 s; Ctrl-C gives up)");
}

// A line of its own, below the status line where that is drawn in place.
void Tell(const std::string& prefix, const std::string& text) {
    // On a terminal, the leading newline moves below a status line drawn in place, so the message
    // does not overwrite it.
    std::fprintf(stderr, isatty(STDERR_FILENO) == 1 ? "\n%s%s\n" : "%s%s\n", prefix.c_str(),
                 text.c_str());
}

}  // namespace

bool TerminalLockWaiter::Pause(std::chrono::milliseconds length) {
    // Once an interrupt is requested, the wait is given up without pausing; the short-circuit
    // keeps LockWaiter::Pause from being called.
    return !InterruptRequest::Requested() && LockWaiter::Pause(length);
}

void TerminalLockWaiter::StillWaiting(const LockHolder& holder) {
    Tell(prefix_,
         Formatted(cli::TerminalText("waiting for %s, held by %s (at most 30 s; Ctrl-C gives up)"),
                   (RuntimeDirectoryName() / HandOverLockName).c_str(), holder.Describe().c_str()));
}

CameraCallWatch::CameraCallWatch(std::string prefix) : prefix_(std::move(prefix)) {
    // The thread is created while all signals are blocked, so it inherits that mask and the stop
    // signals go to other threads.
    const AllSignalsBlocked quiet;
    thread_ = std::thread(&CameraCallWatch::Watch, this);
}

CameraCallWatch::~CameraCallWatch() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        // quit_ is set under the mutex, so the watch thread cannot miss it between checking its
        // predicate and going to sleep.
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void CameraCallWatch::Begin() {
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        ++calls_;
        inCall_ = true;
    }
    changed_.notify_all();
}

// End does not notify: the watch thread sees inCall_ cleared at its next wake-up, at the latest
// when the notice time runs out, and then counts the call as ended.
void CameraCallWatch::End() {
    const std::lock_guard<std::mutex> guard(mutex_);
    inCall_ = false;
}

void CameraCallWatch::Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    unsigned watched = 0;  // the last call looked at
    while (!quit_) {
        // Example: Begin makes calls_ 1 while watched is 0, which wakes the thread. watched
        // becomes 1, and after that the outer wait needs a new Begin, so one long call is told at
        // most once.
        changed_.wait(lock, [this, watched] { return quit_ || (inCall_ && calls_ != watched); });
        if (quit_) break;
        watched = calls_;
        const bool ended = changed_.wait_for(lock, LockWaitNotice, [this, watched] {
            return quit_ || !inCall_ || calls_ != watched;
        });
        if (ended) continue;
        // The mutex is released while writing, so Begin and End are not held up by a slow stderr.
        lock.unlock();
        Tell(prefix_, CameraWaitText());
        lock.lock();
    }
}

TerminalServices::TerminalServices(const std::string& prefix)
    : lockWaiter_(prefix), watch_(prefix) {
    SetLockWaiter(lockWaiter_);
}

std::unique_ptr<CameraPort> TerminalServices::LoadCameraLibrary() {
    std::unique_ptr<CameraPort> library = SystemServices::LoadCameraLibrary();
    // A library that cannot be loaded is passed on as null, unwrapped.
    if (!library) return nullptr;
    return std::make_unique<WatchedCamera>(std::move(library), watch_);
}

}  // namespace torv

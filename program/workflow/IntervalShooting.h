// Interval shooting: the camera takes a picture every N seconds and each new picture
// is saved at once under the date and time of its shot. The work behind the interval
// dialog's start button and timer, and behind `torv interval`.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "JobServices.h"

namespace torv {

// The dialog side of a run: its timer (whose enabled flag is the run state), its
// inputs and captions, its shooting window.
class IntervalView {
  public:
    virtual ~IntervalView() = default;
    virtual bool TimerEnabled() = 0;
    virtual void SetTimerEnabled(bool enabled) = 0;
    virtual void SetTimerInterval(std::chrono::milliseconds interval) = 0;

    // The directory box, both format buttons, both track bars and the browse button.
    virtual void SetInputsEnabled(bool enabled) = 0;
    virtual void SetStartCaption(const std::string& text) = 0;
    virtual void SetCaption(const std::string& text) = 0;
    virtual void SetFontColour(uint32_t rgb) = 0;
    virtual std::string Directory() = 0;
    virtual bool JpegChosen() = 0;
    virtual int Quality() = 0;
    virtual int IntervalSeconds() = 0;

    virtual void OpenShootingWindow() = 0;
    virtual void SetShootingLabel(const std::string& text) = 0;
    virtual void ShowShootingPicture(const Picture& picture) = 0;
    virtual void CloseShootingWindow() = 0;

    virtual void ProcessEvents() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    // The camera's picture `number` is complete in its file, and no lock of the camera or
    // of its hand-over is held.
    virtual void PictureSaved(int /*number*/, const std::filesystem::path& /*file*/) {}
    // What a step could not do that its shooting window does not tell: a library that
    // cannot be loaded, a shot that brought no picture.
    virtual void ShowStatus(const std::string& /*text*/) {}
};

enum class StepOutcome {
    Saved,
    NothingFetched,
    Overlapping,  // a step was already under way; this expiry is dropped
    LibraryUnavailable,
    LimitReached,
    FolderFailed,
    TempLoadFailed,
    HandOverFailed,  // the hand-over lock could not be used, or another process kept it
    Stopped,         // by the user while the step waited for the hand-over
    WriteFailed,
    // The count grew by more than this step's own shot: another program took a picture
    // meanwhile, and which of them is this step's cannot be told. Nothing is saved.
    NotOwnShot,
    FetchFailed,  // the step's own shot is in the camera but could not be fetched
};

inline constexpr int ShotLimit = 127;
// How many more pictures a run may save before the 127 rule ends it, for a camera that
// holds `pictures`; none when the count failed (negative).
constexpr int CameraRoom(int pictures) {
    return pictures < 0 || pictures >= ShotLimit ? 0 : ShotLimit - pictures;
}
// The interval between shots, in seconds.
inline constexpr int MinIntervalSeconds = 10;
inline constexpr int MaxIntervalSeconds = 6800;
inline constexpr int DefaultIntervalSeconds = 20;
inline constexpr uint32_t RunningFontColour = 0xC0C0C0;
inline constexpr uint32_t IdleFontColour = 0x000000;

class IntervalShooting {
  public:
    IntervalShooting(JobServices& services, IntervalView& view)
        : services_(services), view_(view) {}

    // The start button: idle -> running, running -> idle.
    void StartStop();
    // Ends a run in progress; does nothing when idle.
    void Stop();
    // One timer expiry: count, shoot, count again, fetch, save. The hand-over is held
    // from before the count until the picture is read, so that no other process of ours
    // comes between; a program that calls the library itself still may, so a picture is
    // saved only when the count grew by exactly one: pictures are only ever appended, so
    // that one is the step's own shot.
    StepOutcome Step();

  private:
    StepOutcome Shoot(const CameraPort& camera, HandOverHold& handOver, const LocalTime& time,
                      const std::string& directory, int count);
    StepOutcome Fetch(const CameraPort& camera, int count);

    JobServices& services_;
    IntervalView& view_;
    // A step may run on a thread of its own while a timer expiry on the window thread
    // asks for another.
    std::atomic<bool> stepping_{false};
};

}  // namespace torv

// When the shots of `torv interval` fall and when the run ends by itself: plain
// arithmetic on times the caller reads, so that it is tested without waiting.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "LocalTime.h"

namespace torv::cli {

using SteadyTime = std::chrono::steady_clock::time_point;

// "90", "90s", "15m", "2h", "1h30m", "1h30m15s": hours, minutes and seconds, each at most
// once and in that order, a bare number counting seconds. Empty when malformed or zero.
std::optional<std::chrono::seconds> ParseDuration(std::string_view text);
// "HH:MM" or "HH:MM:SS" on the 24-hour clock, as seconds after midnight.
std::optional<int> ParseTimeOfDay(std::string_view text);
// From `now` to that time of the same day; not positive when it has passed.
std::chrono::milliseconds UntilTimeOfDay(const LocalTime& now, int secondsOfDay);

enum class ScheduleEnd { Frames, Time };

class IntervalSchedule {
  public:
    struct Ends {
        std::optional<int> frames;     // saved pictures
        std::optional<SteadyTime> at;  // no shot after this
    };

    // The first shot comes at start with `now`, else one interval later.
    IntervalSchedule(SteadyTime start, std::chrono::milliseconds interval, bool now, Ends ends);

    SteadyTime Next() const { return next_; }
    // The most shots the ends given leave room for, from the next on; empty when the run
    // has no end of its own.
    std::optional<long long> ShotsAtMost() const;
    // Why no further shot is due; empty while the run goes on. Before the first shot a
    // value means the run could take none.
    std::optional<ScheduleEnd> Ended() const;
    // A shot that ended at `now`: the next falls a whole number of intervals after the
    // last, as a repeating timer's do, those missed during a long step dropped.
    void Shot(SteadyTime now, bool saved);

  private:
    std::chrono::milliseconds interval_;
    Ends ends_;
    SteadyTime next_;
    int saved_ = 0;
};

// Why a run must not start on a camera that holds `pictures`, as a message naming the
// numbers: the camera is full, or the run's end lies beyond its room. Empty when it fits.
std::optional<std::string> RoomRefusal(const IntervalSchedule& schedule, int pictures);

}  // namespace torv::cli

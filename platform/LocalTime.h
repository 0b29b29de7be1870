// A moment of the local clock as the jobs name their files after it, with the offset
// from UTC that makes it one instant.
#pragma once

#include <chrono>

namespace torv {

struct LocalTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int utcOffsetMinutes = 0;  // east of UTC positive
    bool operator==(const LocalTime&) const = default;
};

// The instant the local time names.
inline std::chrono::system_clock::time_point InstantOf(const LocalTime& time) {
    using namespace std::chrono;
    const sys_days day = year_month_day(year(time.year), month(static_cast<unsigned>(time.month)),
                                        std::chrono::day(static_cast<unsigned>(time.day)));
    return time_point_cast<system_clock::duration>(
        day + hours(time.hour) + minutes(time.minute - time.utcOffsetMinutes) +
        seconds(time.second) + milliseconds(time.millisecond));
}

}  // namespace torv

/*
 * Parses the run's duration and time-of-day options and schedules the shots of an interval run on
 * a steady clock. The caller builds an IntervalSchedule, waits until Next(), takes a picture, then
 * reports it with Shot(). Shot() moves the next time forward by whole intervals past the moment
 * the shot ended and counts saved pictures toward the frame limit. Ended() and ShotsAtMost() read
 * that shared state to stop the run or to foresee its length, and RoomRefusal checks that length
 * against the camera's free room before the run starts.
 */
#include "IntervalSchedule.h"

#include <algorithm>
#include <charconv>

#include "IntervalShooting.h"
#include "MessageLanguage.h"
#include "TerminalText.h"

namespace torv::cli {
namespace {

// The digits at the front of text, taken off it.
std::optional<int> TakeNumber(std::string_view& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a leading minus for int, so the sign test is what rejects "-5"; too many
    // digits give result_out_of_range and are rejected too.
    if (error != std::errc() || value < 0) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return value;
}

}  // namespace

// nextUnit only moves forward through h, m, s, which keeps each unit to at most one use and in
// that order. For "1h30m", 1 meets 'h' at index 0 for 3600, then 30 meets 'm' at index 1 for 1800,
// giving 5400.
std::optional<std::chrono::seconds> ParseDuration(std::string_view text) {
    constexpr struct {
        char unit;
        long long seconds;
    } Units[] = {{'h', 3600}, {'m', 60}, {'s', 1}};
    long long total = 0;
    size_t nextUnit = 0;
    while (!text.empty()) {
        const std::optional<int> number = TakeNumber(text);
        if (!number) return std::nullopt;
        if (text.empty()) {  // a bare number: seconds, and only on its own
            // A bare number after a unit, as in "1h30", is refused rather than read as seconds.
            if (nextUnit != 0) return std::nullopt;
            total = *number;
            break;
        }
        while (nextUnit < std::size(Units) && Units[nextUnit].unit != text[0]) ++nextUnit;
        // An unknown unit, or one out of order as in "30m1h", runs nextUnit to the end of the
        // table.
        if (nextUnit == std::size(Units)) return std::nullopt;
        // The int is multiplied by a long long, so the product does not overflow int.
        total += *number * Units[nextUnit++].seconds;
        text.remove_prefix(1);
    }
    // Rejects a zero total such as "0", "0s" or "0h0m".
    if (total <= 0) return std::nullopt;
    return std::chrono::seconds(total);
}

std::optional<int> ParseTimeOfDay(std::string_view text) {
    const int limits[] = {23, 59, 59};
    int fields[] = {0, 0, 0};
    size_t count = 0;
    while (count < 3) {
        // Each field must be exactly two digits, so "7:05" is refused and "07:05" is needed.
        if (text.size() < 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9')
            return std::nullopt;
        fields[count] = (text[0] - '0') * 10 + (text[1] - '0');
        if (fields[count] > limits[count]) return std::nullopt;
        text.remove_prefix(2);
        ++count;
        if (text.empty()) break;
        if (text[0] != ':') return std::nullopt;
        text.remove_prefix(1);
    }
    // A lone "12" has one field and is refused. For "07:05" the result is 7*3600 + 5*60 = 25500.
    if (count < 2 || !text.empty()) return std::nullopt;
    return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

std::chrono::milliseconds UntilTimeOfDay(const LocalTime& now, int secondsOfDay) {
    const long long nowMilliseconds =
        ((now.hour * 60LL + now.minute) * 60 + now.second) * 1000 + now.millisecond;
    // There is no wrap to the next day. At 10:00:00.250 with target 10:00:30, the result is
    // 36030000 - 36000250 = 29750 ms.
    return std::chrono::milliseconds(secondsOfDay * 1000LL - nowMilliseconds);
}

IntervalSchedule::IntervalSchedule(SteadyTime start, std::chrono::milliseconds interval, bool now,
                                   Ends ends)
    : interval_(interval), ends_(ends), next_(now ? start : start + interval) {}

std::optional<ScheduleEnd> IntervalSchedule::Ended() const {
    // The frame limit is tested first, so Frames is reported when both ends apply.
    if (ends_.frames && saved_ >= *ends_.frames) return ScheduleEnd::Frames;
    // Uses a strict comparison, so a shot falling exactly at `at` is still due.
    if (ends_.at && next_ > *ends_.at) return ScheduleEnd::Time;
    return std::nullopt;
}

std::optional<long long> IntervalSchedule::ShotsAtMost() const {
    std::optional<long long> shots;
    if (ends_.frames) shots = *ends_.frames - saved_;
    if (ends_.at) {
        // Counts the shot at next_ and each whole interval after it up to `at` inclusive. With at
        // - next_ = 250 s and a 60 s interval, 250/60 = 4 gives 5 shots.
        const long long slots = *ends_.at < next_ ? 0 : (*ends_.at - next_) / interval_ + 1;
        // With both ends given, the smaller count wins. With only a time end, slots is the result.
        shots = std::min(shots.value_or(slots), slots);
    }
    return shots;
}

void IntervalSchedule::Shot(SteadyTime now, bool saved) {
    if (saved) ++saved_;
    // The do-while always advances at least once. It keeps going past `now`, so with next_ at
    // 10:00, a 60 s interval and a shot ending at 10:02:30, next_ becomes 10:03 and the 10:01 and
    // 10:02 slots are dropped.
    do next_ += interval_;
    while (next_ <= now);
}

std::optional<std::string> RoomRefusal(const IntervalSchedule& schedule, int pictures) {
    const int room = CameraRoom(pictures);
    // A room of zero refuses even a run with no end of its own.
    if (room == 0)
        return Formatted(TerminalText("the camera holds %d pictures and takes no more by the "
                                      "127-picture rule; empty it first"),
                         pictures);
    const std::optional<long long> shots = schedule.ShotsAtMost();
    // A run with no end of its own, or one that fits, is not refused.
    if (!shots || *shots <= room) return std::nullopt;
    return Formatted(TerminalText("the run needs %lld shots, but the camera has room for %d more "
                                  "(it holds %d of 127); shoot less often, for less time or "
                                  "empty the camera first"),
                     *shots, room, pictures);
}

}  // namespace torv::cli

/*
 * Tests the interval command's parsing of durations and times of day, the times at which an
 * IntervalSchedule takes its shots and why it ends, and the refusal of a run whose shots cannot
 * fit beside the pictures a camera already holds. Simulate drives a schedule the way a run does:
 * read Next, report the Shot some seconds later, and ask Ended before each further shot. The last
 * test ties ShotsAtMost to the count such a simulated run actually takes.
 */
#include <gtest/gtest.h>

#include "IntervalSchedule.h"

namespace torv::cli {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A duration takes h, m and s in that order, each at most once, or a bare number of seconds. Zero,
// empty text, units out of order or repeated, a bare number after a unit, and a sign are all
// refused. A time of day needs two-digit hours below 24 and minutes, with optional seconds.
TEST(IntervalScheduleTest, DurationsAndTimesOfDayAreReadStrictly) {
    const struct {
        const char* text;
        std::optional<seconds> duration;
    } durations[] = {
        {"25s", seconds(25)},   {"90", seconds(90)},      {"15m", seconds(900)},
        {"2h", seconds(7200)},  {"1h30m", seconds(5400)}, {"1h2m3s", seconds(3723)},
        {"0", std::nullopt},    {"0s", std::nullopt},     {"", std::nullopt},
        {"m", std::nullopt},    {"5x", std::nullopt},     {"30m1h", std::nullopt},
        {"1h1h", std::nullopt}, {"1h30", std::nullopt},   {"-5s", std::nullopt},
    };
    // Streaming the text into each expectation names the failing entry.
    for (const auto& [text, duration] : durations) EXPECT_EQ(ParseDuration(text), duration) << text;

    const struct {
        const char* text;
        std::optional<int> secondsOfDay;
    } times[] = {
        {"00:00", 0},
        {"07:05", 25500},
        {"23:59:59", 86399},
        {"24:00", std::nullopt},
        {"12:60", std::nullopt},
        {"7:05", std::nullopt},
        {"12:00:", std::nullopt},
        {"12", std::nullopt},
        {"12:00:00:00", std::nullopt},
    };
    for (const auto& [text, secondsOfDay] : times)
        EXPECT_EQ(ParseTimeOfDay(text), secondsOfDay) << text;

    // The last field is milliseconds, so the target 19:31:00 is 59.75 s after 19:30:00.250.
    const LocalTime now{2026, 12, 13, 19, 30, 0, 250};
    EXPECT_EQ(UntilTimeOfDay(now, 19 * 3600 + 31 * 60), milliseconds(59750));
    // A time already passed today gives zero or less, not the same time tomorrow.
    EXPECT_LE(UntilTimeOfDay(now, 19 * 3600 + 29 * 60).count(), 0);  // passed already
}

// The shots a run takes, each step lasting `step`, until the schedule ends it; the
// offsets of the shots from the start, and why it ended.
struct SimulatedRun {
    std::vector<seconds> shots;
    std::optional<ScheduleEnd> end;
};

// The schedule starts at a zeroed time with a 10 s interval, and `now` sets whether the first shot
// falls at the start itself.
SimulatedRun Simulate(bool now, IntervalSchedule::Ends ends, seconds step = seconds(2)) {
    const SteadyTime start{};
    IntervalSchedule schedule(start, seconds(10), now, ends);
    SimulatedRun run;
    // Ended is stored into the run as the loop's test, so the reason for the end is kept. The cap
    // of 10 shots keeps a run with no end finite.
    while (!(run.end = schedule.Ended()) && run.shots.size() < 10) {
        run.shots.push_back(std::chrono::duration_cast<seconds>(schedule.Next() - start));
        // Each shot finishes `step` after its planned time, and true means it fetched a picture.
        schedule.Shot(schedule.Next() + step, true);
    }
    return run;
}

// A shot exactly at the end time is still taken, as in the 20 s case. An end at 5 s, before the
// first shot at 10 s, takes none. With now, 25 s gives shots at 0, 10 and 20.
TEST(IntervalScheduleTest, ARunEndsAfterItsFramesOrWithItsLastShotBeforeTheEnd) {
    const SteadyTime start{};
    const struct {
        const char* name;
        bool now;
        IntervalSchedule::Ends ends;
        std::vector<seconds> shots;
        std::optional<ScheduleEnd> end;
    } cases[] = {
        {"frames 2", false, {2, std::nullopt}, {seconds(10), seconds(20)}, ScheduleEnd::Frames},
        {"frames 2 now", true, {2, std::nullopt}, {seconds(0), seconds(10)}, ScheduleEnd::Frames},
        {"for 25s",
         false,
         {std::nullopt, start + seconds(25)},
         {seconds(10), seconds(20)},
         ScheduleEnd::Time},
        {"for 20s takes the shot at 20 s",
         false,
         {std::nullopt, start + seconds(20)},
         {seconds(10), seconds(20)},
         ScheduleEnd::Time},
        {"for 25s now",
         true,
         {std::nullopt, start + seconds(25)},
         {seconds(0), seconds(10), seconds(20)},
         ScheduleEnd::Time},
        {"frames before time", false, {1, start + seconds(60)}, {seconds(10)}, ScheduleEnd::Frames},
        {"before the first shot", false, {std::nullopt, start + seconds(5)}, {}, ScheduleEnd::Time},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SimulatedRun run = Simulate(c.now, c.ends);
        EXPECT_EQ(run.shots, c.shots);
        EXPECT_EQ(run.end, c.end);
    }
}

TEST(IntervalScheduleTest, ShotsMissedDuringALongStepAreDroppedAndEmptyShotsDoNotCount) {
    const SteadyTime start{};
    // With 25 s steps the shot at 10 s finishes at 35, so the slots at 20 and 30 are dropped and
    // the next shot is at 40. Shots stay on the 10 s grid from the start.
    EXPECT_EQ(Simulate(false, {3, std::nullopt}, seconds(25)).shots,
              (std::vector<seconds>{seconds(10), seconds(40), seconds(70)}));

    IntervalSchedule schedule(start, seconds(10), false, {1, std::nullopt});
    // A shot that fetched nothing leaves the one-frame run open and moves Next to the following
    // slot.
    schedule.Shot(start + seconds(11), false);  // nothing fetched
    EXPECT_EQ(schedule.Ended(), std::nullopt);
    EXPECT_EQ(schedule.Next(), start + seconds(20));
    schedule.Shot(start + seconds(21), true);
    EXPECT_EQ(schedule.Ended(), ScheduleEnd::Frames);
}

// Here 127 is the camera's room. A run with no end is refused only when the camera is full. A
// bounded run is refused when held pictures plus ShotsAtMost exceed 127: 7 held with 121 shots is
// 128 and refused, while 120 shots fits. Twelve hours at one shot a minute gives 720 slots, plus 1
// with now, so 721. With both ends, the smaller count wins: 3600 s every 600 s without now allows
// only 6.
TEST(IntervalScheduleTest, ARunWhoseEndLiesBeyondTheCamerasRoomIsRefusedNamingBothNumbers) {
    const SteadyTime start{};
    const auto hours = [&](int h) { return start + std::chrono::hours(h); };
    const struct {
        const char* name;
        seconds every;
        bool now;
        IntervalSchedule::Ends ends;
        int pictures;
        std::optional<long long> shots;  // the most the ends allow
        bool refused;
    } cases[] = {
        {"no end, empty camera", seconds(60), false, {}, 0, std::nullopt, false},
        {"no end, 126 held", seconds(60), false, {}, 126, std::nullopt, false},
        {"no end, full camera", seconds(60), false, {}, 127, std::nullopt, true},
        {"no end, beyond full", seconds(60), false, {}, 200, std::nullopt, true},
        {"frames as many as the room", seconds(10), false, {5, std::nullopt}, 122, 5, false},
        {"frames one beyond the room", seconds(10), false, {5, std::nullopt}, 123, 5, true},
        {"a shot a minute for 12 h", seconds(60), true, {std::nullopt, hours(12)}, 0, 721, true},
        {"every 6 min for 12 h, now", seconds(360), true, {std::nullopt, hours(12)}, 0, 121, false},
        {"every 6 min for 12 h, now, 7 held",
         seconds(360),
         true,
         {std::nullopt, hours(12)},
         7,
         121,
         true},
        {"every 6 min for 12 h", seconds(360), false, {std::nullopt, hours(12)}, 7, 120, false},
        {"frames fewer than the time allows", seconds(60), false, {10, hours(12)}, 117, 10, false},
        {"time shorter than the frames", seconds(600), false, {100, hours(1)}, 121, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const IntervalSchedule schedule(start, c.every, c.now, c.ends);
        EXPECT_EQ(schedule.ShotsAtMost(), c.shots);
        const std::optional<std::string> refusal = RoomRefusal(schedule, c.pictures);
        ASSERT_EQ(refusal.has_value(), c.refused) << refusal.value_or("");
        if (!refusal) continue;
        // Every refusal names the count already held. A bounded run on a camera that is not full
        // also names its shots and the room left.
        EXPECT_NE(refusal->find(std::to_string(c.pictures)), std::string::npos) << *refusal;
        if (c.shots && c.pictures < 127) {
            EXPECT_NE(refusal->find(std::to_string(*c.shots) + " shots"), std::string::npos)
                << *refusal;
            EXPECT_NE(refusal->find("room for " + std::to_string(127 - c.pictures)),
                      std::string::npos)
                << *refusal;
        }
    }
}

// With a 10 s interval and an end at 25 s, ShotsAtMost must give 2, or 3 with now. This matches
// Simulate's shots at 10 and 20, or at 0, 10 and 20.
TEST(IntervalScheduleTest, TheShotsAllowedAreTheShotsTaken) {
    const SteadyTime start{};
    for (const bool now : {false, true})
        for (const int end : {5, 10, 25, 60}) {
            const IntervalSchedule::Ends ends{std::nullopt, start + seconds(end)};
            SCOPED_TRACE(std::to_string(end) + (now ? " now" : ""));
            EXPECT_EQ(IntervalSchedule(start, seconds(10), now, ends).ShotsAtMost(),
                      static_cast<long long>(Simulate(now, ends).shots.size()));
        }
}

}  // namespace
}  // namespace torv::cli

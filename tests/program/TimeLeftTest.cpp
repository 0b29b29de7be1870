// The time a save-all run has left, on a clock of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "TimeLeft.h"

namespace torv {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

const TimeLeft::Clock::time_point RunStart = TimeLeft::Clock::time_point{} + std::chrono::hours(5);

// The compressed sizes of the sample photographs as the camera stores them: the
// pictures of a camera differ by half their size from one to the next.
const std::vector<size_t> SamplePictureBytes = {82867,  60680, 77564,  85767, 125923,
                                                113269, 94949, 101918, 64910};

// A picture over the camera's full-speed link: three requests of 3 ms (information,
// transfer, pipe read), then its bytes at one a microsecond.
microseconds LinkTime(size_t bytes) { return milliseconds(9) + microseconds(bytes); }

// A save-all run of 127 pictures as the link paces it: picture n is fetched, told and
// written; with the writing beside the next fetch, picture n + 1 is fetched before
// picture n's turn ends. The estimate shown as each picture begins is held against the
// time the run then truly has left: there is one from the fourth picture on, the
// third where it was fetched ahead.
TEST(TimeLeftTest, IsWithinAFifthOfTheTruthFromTheFourthPictureOn) {
    constexpr int Count = 127;
    constexpr milliseconds LibraryStart{40}, LastWrite{2};
    for (const bool writingBeside : {true, false}) {
        // fetched[n]: when picture n is through the link; fetched[0] when the run begins.
        std::vector<TimeLeft::Clock::time_point> fetched{RunStart + LibraryStart};
        for (int number = 1; number <= Count; ++number)
            fetched.push_back(
                fetched.back() +
                LinkTime(SamplePictureBytes[(number - 1) % SamplePictureBytes.size()]));
        const TimeLeft::Clock::time_point end = fetched[Count] + LastWrite;
        TimeLeft timeLeft(Count, fetched[0]);
        int told = 0;  // pictures the estimator has been told of
        for (int number = 1; number <= Count; ++number) {
            const int fetchedBefore = writingBeside && number > 1 ? number : number - 1;
            for (; told < fetchedBefore; ++told)
                timeLeft.PictureThrough(told + 1, fetched[told + 1]);
            const TimeLeft::Clock::time_point begins = fetched[fetchedBefore];
            ASSERT_EQ(timeLeft.Seconds().has_value(), fetchedBefore >= TimeLeft::PicturesMeasured)
                << "picture " << number;
            if (!timeLeft.Seconds()) continue;
            const double truth = std::chrono::duration<double>(end - begins).count();
            // Once every picture is fetched only the last write is left, a few milliseconds
            // that no estimate shown in seconds tells apart from none.
            EXPECT_LE(std::abs(*timeLeft.Seconds() - truth), std::max(0.2 * truth, 0.01))
                << "picture " << number << (writingBeside ? ", written beside" : ", in turn")
                << ": " << *timeLeft.Seconds() << " s for " << truth << " s";
        }
    }
}

TEST(TimeLeftTest, GoesAtThePaceSinceTheFirstPictureBegan) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, milliseconds>> through;  // picture, when after RunStart
        int count;
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"nothing before three pictures are through",
         {{1, milliseconds(100)}, {2, milliseconds(200)}},
         10,
         std::nullopt},
        {"a steady pace",
         {{1, milliseconds(100)}, {2, milliseconds(200)}, {3, milliseconds(300)}},
         10,
         0.7},
        {"pictures fetched ahead are through",
         {{1, milliseconds(100)},
          {2, milliseconds(200)},
          {3, milliseconds(300)},
          {4, milliseconds(400)}},
         4,
         0.0},
        {"an uneven pace: its average",
         {{1, milliseconds(50)},
          {2, milliseconds(300)},
          {3, milliseconds(450)},
          {4, milliseconds(800)}},
         12,
         1.6},
    };
    for (const Case& c : cases) {
        TimeLeft timeLeft(c.count, RunStart);
        for (auto [number, at] : c.through) timeLeft.PictureThrough(number, RunStart + at);
        ASSERT_EQ(timeLeft.Seconds().has_value(), c.seconds.has_value()) << c.what;
        if (c.seconds) {
            EXPECT_NEAR(*timeLeft.Seconds(), *c.seconds, 1e-9) << c.what;
        }
    }
}

}  // namespace
}  // namespace torv

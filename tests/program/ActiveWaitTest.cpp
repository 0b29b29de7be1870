// A thread waiting for a hand-over watches for it only where that can pay.
#include <gtest/gtest.h>

#include "ActiveWait.h"

namespace torv {
namespace {

// The time as the test sets it: nothing passes unless a step below says so.
ActiveWait::Clock::time_point testTime;
ActiveWait::Clock::time_point TestNow() { return testTime; }

TEST(ActiveWaitTest, WatchesUntilReadyUnlessTheLastWaitOutlastedTheWatch) {
    int looks = 0;
    // Each look at a hand-over that never comes takes a quarter of the watch.
    const auto never = [&looks] {
        ++looks;
        testTime += ActiveWait::Watch / 4;
        return false;
    };
    const auto readyAtThirdLook = [&looks] { return ++looks >= 3; };

    ActiveWait single(TestNow);  // not allowed: the other thread would need this processor
    single.Begin(never);
    EXPECT_EQ(looks, 0);

    ActiveWait wait(TestNow);
    wait.Allow();
    wait.Begin(readyAtThirdLook);
    wait.End();
    EXPECT_EQ(looks, 3);

    // A slow hand-over: the watch ends after its four looks, the wait goes on asleep.
    looks = 0;
    wait.Begin(never);
    EXPECT_EQ(looks, 4);
    testTime += ActiveWait::Watch;
    wait.End();
    looks = 0;
    wait.Begin(never);  // so the next one sleeps at once
    EXPECT_EQ(looks, 0);
    wait.End();

    looks = 0;  // and after a quick one, the next watches again
    wait.Begin(readyAtThirdLook);
    wait.End();
    EXPECT_EQ(looks, 3);
}

}  // namespace
}  // namespace torv

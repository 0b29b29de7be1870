// A thread waiting for a hand-over watches for it only where that can pay.
#include <gtest/gtest.h>

#include <thread>

#include "ActiveWait.h"

namespace torv {
namespace {

TEST(ActiveWaitTest, WatchesUntilReadyUnlessTheLastWaitOutlastedTheWatch) {
    int looks = 0;
    const auto never = [&looks] {
        ++looks;
        return false;
    };
    const auto readyAtThirdLook = [&looks] { return ++looks >= 3; };

    ActiveWait single;  // not allowed: the other thread would need this processor
    single.Begin(never);
    EXPECT_EQ(looks, 0);

    ActiveWait wait;
    wait.Allow();
    wait.Begin(readyAtThirdLook);
    wait.End();
    EXPECT_EQ(looks, 3);

    // A slow hand-over: the watch ends, the wait goes on asleep.
    wait.Begin(never);
    std::this_thread::sleep_for(ActiveWait::Watch / 2);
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

// A lock held by a stopped process: the wait ends after its limit naming the holder,
// at once on a stop or Ctrl-C, and takes the lock once the holder is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "LockWait.h"
#include "TestFiles.h"

namespace torv {
namespace {

// Time passes only in the pauses, exactly as long as each pause asks.
class TestWaiter : public LockWaiter {
  public:
    Clock::time_point Now() override { return now; }
    bool Pause(std::chrono::milliseconds length) override {
        now += length;
        return !stopAfter || --*stopAfter > 0;
    }
    void StillWaiting(const LockHolder& holder) override {
        told.push_back({holder.pid, now - Clock::time_point{}});
    }
    Clock::time_point now{};
    std::optional<int> stopAfter;  // pauses until the user stops the wait
    std::vector<std::pair<pid_t, Clock::duration>> told;
};

class LockWaitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fd = open((directory / "camera.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override {
        if (holder > 0) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
        close(fd);
    }
    // A child process that takes the lock (writing its pid when asked) and stops.
    void StartStoppedHolder(bool writesPid) {
        holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            const int own = open((directory / "camera.lock").c_str(), O_RDWR | O_CLOEXEC);
            TestWaiter waiter;
            if (writesPid ? WaitForLock(own, waiter).end != LockWaitEnd::Locked
                          : flock(own, LOCK_EX) != 0)
                _exit(1);
            raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(holder, &status, WUNTRACED), holder);
        ASSERT_TRUE(WIFSTOPPED(status));
    }

    testing::TemporaryDirectory directory;
    int fd = -1;
    pid_t holder = 0;
};

TEST_F(LockWaitTest, AStoppedHolderIsWaitedForUntilTheLimitAndNamed) {
    StartStoppedHolder(true);
    TestWaiter waiter;
    const LockWaitResult result = WaitForLock(fd, waiter);
    EXPECT_EQ(result.end, LockWaitEnd::Busy);
    EXPECT_EQ(result.holder.pid, holder);
    EXPECT_EQ(result.holder.name, "platform_tests");
    EXPECT_EQ(result.holder.Describe(), "process " + std::to_string(holder) + " (platform_tests)");
    EXPECT_GE(waiter.now - LockWaiter::Clock::time_point{}, LockWaitLimit);
    EXPECT_LT(waiter.now - LockWaiter::Clock::time_point{},
              LockWaitLimit + std::chrono::seconds(1));
    ASSERT_EQ(waiter.told.size(), 1u) << "told once, after the first second";
    EXPECT_EQ(waiter.told[0].first, holder);
    EXPECT_GE(waiter.told[0].second, LockWaitNotice);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    holder = 0;
    EXPECT_EQ(WaitForLock(fd, waiter).end, LockWaitEnd::Locked);
    EXPECT_EQ(testing::ReadText(directory / "camera.lock"), std::to_string(getpid()) + "\n");
}

// The pid in the file is whatever its last writer left: a stale one, init's, garbage.
// The kernel's lock table names the holder, and nothing else is ever named.
TEST_F(LockWaitTest, TheHolderNamedIsTheOneTheKernelKnowsWhateverTheFileSays) {
    for (const char* written : {"", "1\n", "-1\n", "garbage", "999999999\n"}) {
        testing::WriteBytes(directory / "camera.lock",
                            std::vector<uint8_t>(written, written + std::strlen(written)));
        StartStoppedHolder(false);
        EXPECT_EQ(HolderOf(fd).pid, holder) << written;
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        holder = 0;
    }
}

TEST_F(LockWaitTest, AStopEndsTheWaitAtOnce) {
    StartStoppedHolder(true);
    TestWaiter waiter;
    waiter.stopAfter = 3;
    EXPECT_EQ(WaitForLock(fd, waiter).end, LockWaitEnd::Stopped);
    EXPECT_TRUE(waiter.told.empty());
}

void IgnoreInterrupt(int) {}

// Ctrl-C's handler runs on the waiting thread: the plain waiter's pause ends the wait.
TEST_F(LockWaitTest, AnInterruptEndsThePlainWait) {
    StartStoppedHolder(true);
    struct sigaction handler {
    }, previous{};
    handler.sa_handler = IgnoreInterrupt;
    sigaction(SIGINT, &handler, &previous);
    const pthread_t waiting = pthread_self();
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        while (!done) {
            pthread_kill(waiting, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    LockWaiter plain;
    const LockWaitEnd end = WaitForLock(fd, plain).end;
    done = true;
    interrupter.join();
    sigaction(SIGINT, &previous, nullptr);
    EXPECT_EQ(end, LockWaitEnd::Stopped);
}

}  // namespace
}  // namespace torv

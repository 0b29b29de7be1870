// Callers in several threads and processes at once: each command holds the camera lock
// for its whole run, so no two callers ever have the camera open together.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "Transport.h"

extern "C" int32_t USB_DLL(int32_t code);

namespace vindel::testing {
namespace {

constexpr uint8_t PictureCount = 5;

// A driver whose handles are announced in a shared append-only file, one line per
// open ("+") and close ("-"), by threads and forked processes alike; every request
// takes a little while, so unserialised callers would overlap.
int eventsFd = -1;
std::atomic<Handle> nextHandle{100};

void Announce(char what) {
    char line[2] = {what, '\n'};
    ASSERT_EQ(write(eventsFd, line, sizeof line), 2);
}

std::vector<std::string> OneMember(Runtime&) { return {"camera0"}; }

Handle OpenAnnounced(Runtime&, const char*) {
    Announce('+');
    return nextHandle++;
}

bool SlowCount(Handle, uint32_t code, uint8_t* buffer, uint32_t, uint32_t outputLength) {
    usleep(500);
    if (code != IoctlPictureCount || outputLength < 2) return false;
    buffer[0] = PictureCount;
    buffer[1] = 0;
    return true;
}

uint32_t ReadNothing(Handle, uint8_t*, uint32_t) { return 0; }

void CloseAnnounced(Handle) { Announce('-'); }

const Driver announcingDriver = {OneMember, OpenAnnounced, SlowCount, ReadNothing, CloseAnnounced};

class CameraLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eventsFd = open((runtime.path() / "events").c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        ASSERT_GE(eventsFd, 0);
        previous = &UseDriver(announcingDriver);
    }
    void TearDown() override {
        UseDriver(*previous);
        close(eventsFd);
    }

    // The most handles open at once over the whole record.
    int MostOpenAtOnce() const {
        std::string record = torv::testing::ReadText(runtime.path() / "events");
        int open = 0, most = 0;
        for (char event : record) {
            if (event == '+') most = std::max(most, ++open);
            if (event == '-') --open;
        }
        EXPECT_EQ(open, 0) << "a handle was left open";
        return most;
    }

    torv::testing::PrivateRuntimeDirectory runtime;
    const Driver* previous = nullptr;
};

// Each caller mixes commands that open the camera once and fetches that open it
// twice (the control device, then the discovery behind the pipe).
bool CallMany() {
    bool right = true;
    for (int i = 0; i < 25; ++i) {
        right = USB_DLL(1) == PictureCount && right;
        right = USB_DLL(0) == 1 && right;
        right = USB_DLL(11) == 0 && right;
    }
    return right;
}

TEST_F(CameraLockTest, ThreadsNeverHaveTheCameraOpenTogether) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&wrong] {
            if (!CallMany()) ++wrong;
        });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(MostOpenAtOnce(), 1);
}

TEST_F(CameraLockTest, ProcessesNeverHaveTheCameraOpenTogether) {
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(CallMany() ? 0 : 1);
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(MostOpenAtOnce(), 1);
    // The lock file stays for the next caller; it is never removed.
    EXPECT_TRUE(std::filesystem::is_regular_file(runtime.path() / "camera.lock"));
}

TEST_F(CameraLockTest, LockFileThatIsNotARegularFileCountsAsNoCamera) {
    const std::filesystem::path lockFile = runtime.path() / "camera.lock";
    const std::filesystem::path targetFile = runtime.path() / "target";
    struct Case {
        const char* what;
        void (*plant)(const std::filesystem::path& lock, const std::filesystem::path& target);
    };
    const Case cases[] = {
        {"link to a missing file",
         [](auto& lock, auto& target) { std::filesystem::create_symlink(target, lock); }},
        {"link to a regular file",
         [](auto& lock, auto& target) {
             torv::testing::WriteBytes(target, {});
             std::filesystem::create_symlink(target, lock);
         }},
        {"FIFO", [](auto& lock, auto&) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
        {"directory", [](auto& lock, auto&) { std::filesystem::create_directory(lock); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant(lockFile, targetFile);
        EXPECT_EQ(USB_DLL(0), 0);
        EXPECT_EQ(USB_DLL(1), -1);
        EXPECT_EQ(USB_DLL(11), 0);
        EXPECT_EQ(MostOpenAtOnce(), 0) << "the camera was opened without the lock";
        std::filesystem::remove(lockFile);
        std::filesystem::remove(targetFile);
    }
}

}  // namespace
}  // namespace vindel::testing

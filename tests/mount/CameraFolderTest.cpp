// The camera's pictures as a folder, against a camera that counts what it is asked.
#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "CameraFolder.h"

namespace torv::mount {
namespace {

using namespace std::chrono_literals;

// Picture n's file is n * 100 bytes of the value n. A fetch can be held until released.
class FakeCamera : public PictureSource {
  public:
    std::optional<int> Count() override {
        const std::lock_guard lock(mutex_);
        ++countRequests;
        return answers ? std::optional<int>(pictures) : std::nullopt;
    }
    std::optional<std::vector<uint8_t>> Fetch(int number) override {
        std::unique_lock lock(mutex_);
        ++fetches[number];
        ++fetchesWaiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holdFetches_; });
        --fetchesWaiting_;
        if (!answers) return std::nullopt;
        return std::vector<uint8_t>(static_cast<size_t>(number) * 100,
                                    static_cast<uint8_t>(number));
    }

    void HoldFetches() {
        const std::lock_guard lock(mutex_);
        holdFetches_ = true;
    }
    void WaitForHeldFetch() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return fetchesWaiting_ > 0; });
    }
    void ReleaseFetches() {
        {
            const std::lock_guard lock(mutex_);
            holdFetches_ = false;
        }
        changed_.notify_all();
    }

    int pictures = 3;
    bool answers = true;
    int countRequests = 0;
    std::map<int, int> fetches;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdFetches_ = false;
    int fetchesWaiting_ = 0;
};

class CameraFolderTest : public ::testing::Test {
  protected:
    CameraFolder::Clock::time_point now{};
    FakeCamera camera;
    CameraFolder folder{camera, true, 900, [this] { return now; }};

    std::vector<std::string> Names() {
        std::vector<std::string> names;
        EXPECT_EQ(folder.List(&names), 0);
        return names;
    }
    uint64_t SizeOf(const std::string& name) {
        uint64_t size = 0;
        EXPECT_EQ(folder.Size(name, &size), 0) << name;
        return size;
    }
};

TEST_F(CameraFolderTest, NamesArePicturesOfTheCameraOnly) {
    camera.pictures = 127;
    EXPECT_EQ(Names().size(), 127u);
    EXPECT_EQ(Names().front(), "TORV001.jpg");
    EXPECT_EQ(Names().back(), "TORV127.jpg");
    const struct {
        const char* name;
        int answer;
    } cases[] = {
        {"TORV001.jpg", 0},
        {"TORV127.jpg", 0},
        {"TORV000.jpg", ENOENT},
        {"TORV128.jpg", ENOENT},
        {"TORV1.jpg", ENOENT},
        {"torv001.jpg", ENOENT},
        {"TORV001.bmp", ENOENT},
        {"TORV001.jpg~", ENOENT},
        {"xTORV001.jpg", ENOENT},
        {"sub/TORV001.jpg", ENOENT},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        PictureBytes bytes;
        EXPECT_EQ(folder.Open(c.name, &bytes), c.answer) << c.name;
    }
    // The camera may hold more than its fetch commands reach: those are not shown.
    camera.pictures = 200;
    now += CountLifetime;
    EXPECT_EQ(Names().size(), 127u);
}

TEST_F(CameraFolderTest, CountIsAskedAtMostOnceASecondSoNewPicturesAppear) {
    EXPECT_EQ(Names().size(), 3u);
    now += 999ms;
    camera.pictures = 5;
    EXPECT_EQ(Names().size(), 3u);
    PictureBytes bytes;
    EXPECT_EQ(folder.Open("TORV004.jpg", &bytes), ENOENT);
    EXPECT_EQ(camera.countRequests, 1);
    now += 1ms;
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_EQ(folder.Open("TORV004.jpg", &bytes), 0);
    EXPECT_EQ(camera.countRequests, 2);
}

TEST_F(CameraFolderTest, EachPictureIsFetchedOnceAndItsSizeStaysKnownWhenDropped) {
    // 900 bytes hold pictures 1 to 3 (100 + 200 + 300) but not 4 (400) beside them.
    camera.pictures = 4;
    EXPECT_EQ(SizeOf("TORV001.jpg"), 100u);
    EXPECT_EQ(SizeOf("TORV002.jpg"), 200u);
    EXPECT_EQ(SizeOf("TORV003.jpg"), 300u);
    PictureBytes one;
    ASSERT_EQ(folder.Open("TORV001.jpg", &one), 0);
    EXPECT_EQ(*one, std::vector<uint8_t>(100, 1));
    EXPECT_EQ((camera.fetches), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}}));
    // Picture 2 was used least recently (1, made first, was opened since): it makes room
    // for 4, its size is still known, and it is fetched again when it is opened.
    EXPECT_EQ(SizeOf("TORV004.jpg"), 400u);
    EXPECT_EQ(SizeOf("TORV002.jpg"), 200u);
    PictureBytes kept;
    EXPECT_EQ(folder.Open("TORV001.jpg", &kept), 0);
    EXPECT_EQ(folder.Open("TORV003.jpg", &kept), 0);
    EXPECT_EQ((camera.fetches), (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(folder.Open("TORV002.jpg", &kept), 0);
    EXPECT_EQ(camera.fetches[2], 2);
    EXPECT_EQ(*kept, std::vector<uint8_t>(200, 2));
    // One larger than the whole cache is made for its reader but not kept.
    camera.pictures = 12;
    now += CountLifetime;
    PictureBytes large;
    EXPECT_EQ(folder.Open("TORV011.jpg", &large), 0);
    EXPECT_EQ(large->size(), 1100u);
    EXPECT_EQ(folder.Open("TORV011.jpg", &large), 0);
    EXPECT_EQ(camera.fetches[11], 2);
    EXPECT_EQ(camera.fetches[3], 1);
}

TEST_F(CameraFolderTest, ReadersOfOnePictureAtOnceShareOneFetch) {
    camera.HoldFetches();
    const auto open = [this] {
        PictureBytes bytes;
        EXPECT_EQ(folder.Open("TORV003.jpg", &bytes), 0);
        return bytes;
    };
    std::future<PictureBytes> first = std::async(std::launch::async, open);
    camera.WaitForHeldFetch();
    std::future<PictureBytes> second = std::async(std::launch::async, open);
    camera.ReleaseFetches();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(camera.fetches[3], 1);
}

TEST_F(CameraFolderTest, CameraGoneFailsEveryCallerOnceThenRecoversWithFreshPictures) {
    PictureBytes bytes;
    ASSERT_EQ(folder.Open("TORV001.jpg", &bytes), 0);
    camera.HoldFetches();
    std::future<int> first = std::async(std::launch::async, [this] {
        PictureBytes fetched;
        return folder.Open("TORV002.jpg", &fetched);
    });
    camera.WaitForHeldFetch();
    // Queued behind a request that is to fail: it fails with it, and asks nothing itself.
    std::future<int> queued = std::async(std::launch::async, [this] {
        PictureBytes fetched;
        return folder.Open("TORV003.jpg", &fetched);
    });
    std::this_thread::sleep_for(20ms);  // lets it queue; the outcome is the same if not
    camera.answers = false;
    camera.ReleaseFetches();
    EXPECT_EQ(first.get(), EIO);
    EXPECT_EQ(queued.get(), EIO);
    EXPECT_EQ(camera.fetches.count(3), 0u);

    std::vector<std::string> names;
    EXPECT_EQ(folder.List(&names), EIO);
    EXPECT_EQ(folder.Open("TORV001.jpg", &bytes), EIO);
    // A camera answering again may be another one: its pictures are fetched afresh.
    camera.answers = true;
    EXPECT_EQ(Names().size(), 3u);
    EXPECT_EQ(folder.Open("TORV001.jpg", &bytes), 0);
    EXPECT_EQ(camera.fetches[1], 2);
}

}  // namespace
}  // namespace torv::mount

// Picture fetch and the hand-over bitmap, against the substitute driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "Decoder.h"
#include "RuntimeDirectory.h"
#include "SubstituteDriver.h"
#include "TestFiles.h"
#include "TestStreams.h"

extern "C" int32_t USB_DLL(int32_t code);

namespace vindel::testing {
namespace {

using ::testing::ElementsAre;

using torv::testing::PrivateRuntimeDirectory;
using torv::testing::ReadBytes;
using torv::testing::UniformStream;

class FetchTest : public ::testing::Test {
  protected:
    // Every test starts with a single substitute camera at /camera0, which camera() reaches by
    // index 0.
    void SetUp() override { driver.cameras = {{.path = "/camera0"}}; }
    // Every fetch, successful or refused, must have closed each handle it opened on the driver.
    void TearDown() override { EXPECT_EQ(driver.openHandles, 0) << "a handle was left open"; }
    SubstituteCamera& camera() { return driver.cameras[0]; }
    // Makes the picture size the camera reports match the stored stream's length.
    void Store(std::vector<uint8_t> stream) {
        camera().pictureSize = static_cast<uint32_t>(stream.size());
        camera().pipeBytes = std::move(stream);
    }
    // The control codes of the recorded requests, in the order they were made.
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const RecordedRequest& request : driver.requests) codes.push_back(request.code);
        return codes;
    }

    SubstituteDriver driver;
    PrivateRuntimeDirectory runtimeDirectory;
    // runtime and bitmap are initialised from runtimeDirectory, so it must stay declared before
    // them.
    const std::filesystem::path runtime = runtimeDirectory.path();
    const std::filesystem::path bitmap = runtime / "chtemp.bmp";
};

TEST_F(FetchTest, FetchedPictureBecomesTheBitmapFile) {
    Store(UniformStream(0x85));
    ASSERT_EQ(USB_DLL(137), 1);
    // A successful fetch makes exactly two requests, info then transfer, each with the same six
    // input bytes, and opens the device twice before its pipe.
    EXPECT_THAT(Codes(), ElementsAre(IoctlPictureInfo, IoctlPictureTransfer));
    for (const RecordedRequest& request : driver.requests)
        EXPECT_THAT(request.input, ElementsAre(0x7E, 0, 0, 0, 0, 0));
    EXPECT_THAT(driver.opened, ElementsAre("/camera0", "/camera0", "/camera0/PIPE00"));

    std::vector<uint8_t> file = ReadBytes(bitmap);
    // The file is the 54-byte header followed by the whole decoded picture, which is compared
    // against decoding the stored stream directly.
    ASSERT_EQ(file.size(), 921654u);
    const uint8_t header[54] = {'B', 'M', 0x36, 0x10, 0x0E, 0, 0,    0,    0, 0, 54,   0,
                                0,   0,   40,   0,    0,    0, 0x80, 2,    0, 0, 0xE0, 1,
                                0,   0,   1,    0,    24,   0, 0,    0,    0, 0, 0,    0,
                                0,   0,   0x12, 0x0B, 0,    0, 0x12, 0x0B, 0, 0};
    EXPECT_TRUE(std::equal(header, header + 54, file.begin()));
    std::vector<uint8_t> decoded(DecodedPictureSize);
    ASSERT_EQ(DecodePicture(camera().pipeBytes.data(), camera().pictureSize, decoded.data()), 1);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), file.begin() + 54));
}

TEST_F(FetchTest, ReadLengthIsThePictureSizeRoundedUpTo64) {
    struct Case {
        uint32_t size, readLength;
    };
    // The read is the picture size rounded up to a multiple of 64: 1 and 63 read 64, 65 reads 128,
    // and 64 and 307200 already are multiples. A stream of all-5 bytes is refused as not a
    // picture, so no bitmap is ever written here.
    for (Case c : {Case{1, 64}, {63, 64}, {64, 64}, {65, 128}, {307200, 307200}}) {
        driver.readLengths.clear();
        camera().pictureSize = c.size;
        camera().pipeBytes.assign(c.size, 5);
        EXPECT_EQ(USB_DLL(11), 0) << "not a picture";
        EXPECT_THAT(driver.readLengths, ElementsAre(c.readLength)) << c.size;
    }
    EXPECT_FALSE(std::filesystem::exists(bitmap));
}

TEST_F(FetchTest, RefusedFetchesLeaveTheEarlierFileByteForByte) {
    Store(UniformStream(0x85));
    ASSERT_EQ(USB_DLL(11), 1);
    const std::vector<uint8_t> earlier = ReadBytes(bitmap);

    struct Case {
        const char* what;
        void (*arrange)(SubstituteCamera&);
        std::vector<uint32_t> codes;
    };
    // Size problems, a refused status and a failing control request stop after the info request; a
    // short or undecodable delivery is found only after the transfer. 307201 is one above the
    // largest size the read-length test accepts.
    const Case cases[] = {
        {"too large", [](SubstituteCamera& c) { c.pictureSize = 307201; }, {IoctlPictureInfo}},
        {"empty", [](SubstituteCamera& c) { c.pictureSize = 0; }, {IoctlPictureInfo}},
        {"refused", [](SubstituteCamera& c) { c.status = StatusNoPicture; }, {IoctlPictureInfo}},
        {"request fails", [](SubstituteCamera& c) { c.controlFails = true; }, {IoctlPictureInfo}},
        {"short delivery",
         [](SubstituteCamera& c) { c.pipeBytes.resize(c.pictureSize - 1); },
         {IoctlPictureInfo, IoctlPictureTransfer}},
        {"not a picture",
         [](SubstituteCamera& c) { c.pipeBytes.assign(c.pictureSize, 1); },
         {IoctlPictureInfo, IoctlPictureTransfer}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a good stream and a healthy camera, so only its own arrange step
        // makes the fetch fail.
        Store(UniformStream(0x90));
        camera().status = StatusDone;
        camera().controlFails = false;
        c.arrange(camera());
        driver.requests.clear();
        EXPECT_EQ(USB_DLL(12), 0);
        EXPECT_EQ(Codes(), c.codes);
        // A refused fetch must leave the bitmap from the first successful fetch exactly as it was.
        EXPECT_EQ(ReadBytes(bitmap), earlier);
    }
}

TEST_F(FetchTest, BusyCameraIsWaitedForAndALaterPictureReplacesTheFile) {
    Store(UniformStream(0x85));
    ASSERT_EQ(USB_DLL(11), 1);
    const std::vector<uint8_t> first = ReadBytes(bitmap);
    Store(UniformStream(0x9A));
    // Three busy replies make the fetch wait; the eight recorded requests include those repeated
    // while the camera was busy.
    camera().busyReplies = 3;
    driver.requests.clear();
    ASSERT_EQ(USB_DLL(11), 1);
    EXPECT_EQ(driver.requests.size(), 8u);
    std::vector<uint8_t> second = ReadBytes(bitmap);
    EXPECT_EQ(second.size(), first.size());
    // Same size but different bytes: the later picture replaced the file.
    EXPECT_NE(second, first);
}

TEST_F(FetchTest, BitmapThatCannotBeReplacedFailsTheFetch) {
    Store(UniformStream(0x85));
    // A non-empty directory at the bitmap path cannot be replaced by a file, so the fetch must
    // fail and leave the directory in place.
    std::filesystem::create_directories(bitmap / "occupied");
    EXPECT_EQ(USB_DLL(11), 0);
    EXPECT_TRUE(std::filesystem::is_directory(bitmap / "occupied"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(runtime))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only camera.lock and the blocking entry may remain in the runtime directory.
    EXPECT_EQ(names, (std::vector<std::string>{"camera.lock", "chtemp.bmp"}))
        << "no temporary file left behind";
}

TEST_F(FetchTest, LinkPlantedAsTheBitmapIsReplacedNotFollowed) {
    Store(UniformStream(0x85));
    const std::filesystem::path victim = runtime / "victim";
    std::ofstream(victim) << "keep";
    // The bitmap path is a symbolic link to another file; the fetch must put a regular file in its
    // place and leave the link's target untouched.
    std::filesystem::create_symlink(victim, bitmap);
    ASSERT_EQ(USB_DLL(11), 1);
    EXPECT_FALSE(std::filesystem::is_symlink(bitmap));
    EXPECT_EQ(std::filesystem::file_size(bitmap), 921654u);
    EXPECT_EQ(ReadBytes(victim), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
}

// The runtime directory renamed away and replaced (by a user who may rename it) while a
// fetch is under way: the picture still goes into the directory the fetch opened.
TEST_F(FetchTest, ARuntimeDirectorySwappedDuringTheFetchGetsNothing) {
    Store(UniformStream(0x85));
    for (torv::testing::Impostor impostor :
         {torv::testing::Impostor::Link, torv::testing::Impostor::OtherUsersDirectory}) {
        SCOPED_TRACE(static_cast<int>(impostor));
        std::optional<torv::testing::SwappedDirectory> swap;
        // The swap is made from inside the transfer read, while the fetch is under way.
        driver.duringRead = [&] { swap.emplace(runtime, impostor); };
        std::filesystem::remove(bitmap);
        EXPECT_EQ(USB_DLL(11), 1);
        // GTEST_SKIP leaves the whole test, not just this round, so impostors after it are not
        // tried.
        if (!swap->made()) GTEST_SKIP() << "giving a directory to another user needs root";
        // The picture lands in the directory that was moved away, and the new directory at the
        // runtime path stays empty.
        EXPECT_EQ(std::filesystem::file_size(swap->moved() / "chtemp.bmp"), 921654u);
        EXPECT_TRUE(std::filesystem::is_empty(runtime)) << "the impostor got the picture";
        EXPECT_EQ(USB_DLL(0), 0) << "the next command took the impostor";
    }
}

}  // namespace
}  // namespace vindel::testing

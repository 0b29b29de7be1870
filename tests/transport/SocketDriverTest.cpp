// The library against a driver on a real socket that breaks the protocol in each way.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ScriptedDriver.h"
#include "Transport.h"

// Declared with C linkage so the tests call the library's exported entry point by its plain name,
// passing command codes.
extern "C" int32_t USB_DLL(int32_t code);

namespace vindel::testing {
namespace {

int OpenDescriptors() {
    int count = 0;
    // The count includes ".", ".." and the descriptor opendir itself holds. These extras are the
    // same on every call, so differences between two counts still measure real descriptors.
    DIR* directory = opendir("/proc/self/fd");
    while (readdir(directory) != nullptr) ++count;
    closedir(directory);
    return count;
}

class SocketDriverTest : public ::testing::Test {
  protected:
    // A 300 reply timeout keeps the Silent case short. TearDown puts back 30000 so later tests do
    // not inherit the short value.
    void SetUp() override { SetSocketReplyTimeout(300); }
    void TearDown() override { SetSocketReplyTimeout(30000); }
};

TEST_F(SocketDriverTest, WellBehavedDriverAnswersEveryCommand) {
    ScriptedDriver driver(Misbehaviour::None);
    driver.pictureCount = 0x8001;
    EXPECT_EQ(USB_DLL(0), 1);
    // The script sends bytes 01 80, and the library reads them as a signed 16-bit value: 0x8001
    // becomes -32767.
    EXPECT_EQ(USB_DLL(1), -32767);
    EXPECT_EQ(USB_DLL(2), 0);   // the script answers status 2: memory full
    EXPECT_EQ(USB_DLL(11), 0);  // and: no such picture
    // devicePath must name the socket the scripted driver published.
    EXPECT_STREQ(devicePath, driver.socketPath().c_str());
}

TEST_F(SocketDriverTest, BrokenRepliesFailTheCommandAndLeakNothing) {
    struct Case {
        Misbehaviour misbehaviour;
        // Only RefuseOpen fails the open itself, so it alone reports no camera. The others accept
        // the open and break only the replies that follow.
        int32_t presence;
    };
    for (Case c : {Case{Misbehaviour::CloseBeforeReply, 1},
                   {Misbehaviour::ShortReply, 1},
                   {Misbehaviour::BadSucceededField, 1},
                   {Misbehaviour::Silent, 1},
                   {Misbehaviour::RefuseOpen, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.misbehaviour));
        // "before" is counted without a driver. "baseline" is counted with the driver's listener,
        // pipe and thread already open. The inner check measures only what the library leaves
        // open; the outer one checks that the driver's destructor releases its own descriptors.
        int before = OpenDescriptors();
        {
            ScriptedDriver driver(c.misbehaviour);
            int baseline = OpenDescriptors();
            EXPECT_EQ(USB_DLL(0), c.presence);
            EXPECT_EQ(USB_DLL(1), -1);
            EXPECT_EQ(USB_DLL(2), 0);
            EXPECT_EQ(USB_DLL(11), 0);
            // The driver's descriptor for the last connection must be closed first, or it would be
            // counted as a leak.
            driver.WaitUntilIdle();
            EXPECT_EQ(OpenDescriptors(), baseline);
        }
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST_F(SocketDriverTest, ReadReplyClaimingMoreThanAskedDeliversNothing) {
    ScriptedDriver driver(Misbehaviour::CountAboveLength);
    std::optional<Runtime> runtime = Runtime::Open();
    ASSERT_TRUE(runtime);
    Handle pipe = OpenDataPipe(*runtime, "PIPE00");
    ASSERT_NE(pipe, InvalidHandle);
    uint8_t buffer[64];
    // The driver claims 65 bytes for a 64-byte read, and the read must deliver 0.
    EXPECT_EQ(SocketDriver().read(pipe, buffer, sizeof buffer), 0u);
    EXPECT_EQ(SocketDriver().read(pipe, buffer, sizeof buffer), 0u) << "usable only for closing";
    SocketDriver().close(pipe);
}

// Each of the three directories in turn is made writable by others, and, when running as root, is
// chowned to uid 65534. Either change must make the presence command answer 0. Each directory is
// restored before the next, and the final check confirms it answers 1 again.
TEST_F(SocketDriverTest, UntrustedRegistryIsNotUsed) {
    ScriptedDriver driver(Misbehaviour::None);
    ASSERT_EQ(USB_DLL(0), 1);
    auto devices = driver.classDirectory().parent_path();
    for (const auto& directory : {driver.runtime(), devices, driver.classDirectory()}) {
        SCOPED_TRACE(directory);
        chmod(directory.c_str(), 0777);
        EXPECT_EQ(USB_DLL(0), 0) << "writable by others";
        chmod(directory.c_str(), 0700);
        // chown needs root; other users run only the mode check.
        if (geteuid() == 0) {
            ASSERT_EQ(chown(directory.c_str(), 65534, 65534), 0);
            EXPECT_EQ(USB_DLL(0), 0) << "owned by another user";
            ASSERT_EQ(chown(directory.c_str(), 0, 0), 0);
        }
        EXPECT_EQ(USB_DLL(0), 1);
    }
}

TEST_F(SocketDriverTest, LinkPlantedAsRegistryIsNotFollowed) {
    ScriptedDriver driver(Misbehaviour::None);
    auto devices = driver.classDirectory().parent_path();
    auto moved = driver.runtime() / "elsewhere";
    // The same contents stay reachable through a symlink at the old name, so the 0 can only come
    // from the link itself.
    std::filesystem::rename(devices, moved);
    std::filesystem::create_directory_symlink(moved, devices);
    EXPECT_EQ(USB_DLL(0), 0);
    std::filesystem::remove(devices);
    // The link is removed and the directory moved back, and the command must find the camera
    // again.
    std::filesystem::rename(moved, devices);
    EXPECT_EQ(USB_DLL(0), 1);
}

// The runtime directory swapped (by a user who may rename it) after a command listed the
// camera: the command still reaches the camera it listed, through the directory it
// opened, and the next command refuses the swap.
TEST_F(SocketDriverTest, ASwappedRuntimeDirectoryNeitherMisleadsACommandNorIsUsedByTheNext) {
    for (torv::testing::Impostor impostor :
         {torv::testing::Impostor::Link, torv::testing::Impostor::OtherUsersDirectory}) {
        SCOPED_TRACE(static_cast<int>(impostor));
        ScriptedDriver driver(Misbehaviour::None);
        // The Runtime is opened and the members listed before the swap, so the open and control
        // below go through the directory opened earlier.
        std::optional<Runtime> runtime = Runtime::Open();
        ASSERT_TRUE(runtime);
        const std::vector<std::string> members = SocketDriver().listMembers(*runtime);
        ASSERT_EQ(members, std::vector<std::string>{driver.socketPath()});
        const torv::testing::SwappedDirectory swap(driver.runtime(), impostor);
        // OtherUsersDirectory cannot be made without root, and the test skips in that case.
        if (!swap.made()) GTEST_SKIP() << "giving a directory to another user needs root";
        const Handle camera = SocketDriver().open(*runtime, members[0].c_str());
        ASSERT_NE(camera, InvalidHandle);
        uint8_t reply[2] = {};
        EXPECT_TRUE(SocketDriver().control(camera, IoctlPictureCount, reply, 2, 2));
        // Compares only the low byte, which holds the whole default count of 3.
        EXPECT_EQ(reply[0], driver.pictureCount);
        SocketDriver().close(camera);
        EXPECT_EQ(USB_DLL(0), 0);
    }
}

TEST_F(SocketDriverTest, OnlyMembersOfTheOpenedRegistryAreOpened) {
    ScriptedDriver driver(Misbehaviour::None);
    std::optional<Runtime> runtime = Runtime::Open();
    ASSERT_TRUE(runtime);
    const std::string member = driver.socketPath();
    // Rejected paths: a component below the pipe, a name with a suffix, a bare relative name, and
    // the directory with a trailing slash.
    for (const std::string& path : {member + "/PIPE00/x", member + "x", std::string("camera0"),
                                    driver.classDirectory().string() + "/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SocketDriver().open(*runtime, path.c_str()), InvalidHandle);
    }
    // Only an exact member, or a member followed by "/PIPE00", opens.
    const Handle pipe = SocketDriver().open(*runtime, (member + "/PIPE00").c_str());
    EXPECT_NE(pipe, InvalidHandle);
    SocketDriver().close(pipe);
}

}  // namespace
}  // namespace vindel::testing

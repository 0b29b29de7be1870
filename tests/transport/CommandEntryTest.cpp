// USB_DLL and the transport commands against the substitute driver.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "SubstituteDriver.h"
#include "TestFiles.h"

// The library's C entry point: the tests pass a command code and check the int32 result.
extern "C" int32_t USB_DLL(int32_t code);

namespace vindel::testing {
namespace {

using ::testing::ElementsAre;

const char* const Camera0 = "/run/torv/devices/class/camera0";
const char* const Camera1 = "/run/torv/devices/class/camera1";

// TearDown checks the substitute driver's count of open handles, so every test also checks that
// each command closed what it opened.
class CommandEntryTest : public ::testing::Test {
  protected:
    void TearDown() override { EXPECT_EQ(driver.openHandles, 0) << "a handle was left open"; }
    torv::testing::PrivateRuntimeDirectory runtime;  // where the camera lock lives
    SubstituteDriver driver;
};

// Negative codes and the int32 extremes included, each gives 0 without the driver even listing
// cameras.
TEST_F(CommandEntryTest, CodesOutsideTheTableTouchNothing) {
    driver.cameras = {{.path = Camera0}};
    for (int32_t code : {3, 10, 138, 255, -1, -11, INT_MIN, INT_MAX}) {
        EXPECT_EQ(USB_DLL(code), 0) << code;
    }
    EXPECT_EQ(driver.listings, 0);
}

// With no camera configured, the count command gives -1 and the others 0, and no request reaches
// the driver.
TEST_F(CommandEntryTest, WithoutCameraEveryCommandFails) {
    EXPECT_EQ(USB_DLL(0), 0);
    EXPECT_EQ(USB_DLL(1), -1);
    EXPECT_EQ(USB_DLL(2), 0);
    EXPECT_EQ(USB_DLL(11), 0);
    EXPECT_EQ(USB_DLL(137), 0);
    EXPECT_TRUE(driver.requests.empty());
}

// Presence only opens the control device; it sends no request.
TEST_F(CommandEntryTest, PresenceOpensAndClosesTheControlDevice) {
    driver.cameras = {{.path = Camera0}};
    EXPECT_EQ(USB_DLL(0), 1);
    EXPECT_THAT(driver.opened, ElementsAre(Camera0));
    EXPECT_TRUE(driver.requests.empty());
}

TEST_F(CommandEntryTest, FirstMemberThatOpensIsTheCamera) {
    driver.cameras = {{.path = Camera0}, {.path = Camera1}};
    driver.cameras[0].countReply[0] = 7;
    driver.cameras[1].countReply[0] = 9;
    // Only the first member is opened, so its reply 7 wins over the 9 of the second.
    EXPECT_EQ(USB_DLL(1), 7);
    EXPECT_THAT(driver.opened, ElementsAre(Camera0));
}

TEST_F(CommandEntryTest, MemberThatDoesNotOpenIsReportedAndSkipped) {
    driver.cameras = {{.path = Camera0, .opens = false}, {.path = Camera1}};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(USB_DLL(0), 1);
    // Flushed so output still buffered in stdout ends up in the captured text.
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              std::string("Attempting to open ") + Camera0 + "\nFAILED to open " + Camera0 +
                  "\nAttempting to open " + Camera1 + "\n");
    // devicePath is left holding the member that opened.
    EXPECT_STREQ(devicePath, Camera1);
}

TEST_F(CommandEntryTest, DevicePathWithoutRoomForThePipeNameDoesNotOpen) {
    // The path is DevicePathSize - 7 characters long, so with the seven-character pipe name and
    // the NUL it needs one byte more than DevicePathSize; it must be reported and skipped.
    std::string longPath = "/" + std::string(DevicePathSize - 8, 'x');  // + "/PIPE00" + NUL = 257
    driver.cameras = {{.path = longPath}, {.path = Camera1}};
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(USB_DLL(0), 1);
    std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("FAILED to open " + longPath), std::string::npos);
    EXPECT_THAT(driver.opened, ElementsAre(Camera1));
}

TEST_F(CommandEntryTest, PictureCountIsTheSignExtendedReply) {
    struct Case {
        uint8_t low, high;
        int32_t expected;
    };
    // The two reply bytes are read as a little-endian signed 16-bit value: low 0 and high 0x80
    // make 0x8000, that is -32768, and 0xFF, 0xFF is -1.
    for (Case c :
         {Case{0, 0, 0}, {5, 0, 5}, {0x7F, 0x7F, 0x7F7F}, {0, 0x80, -32768}, {0xFF, 0xFF, -1}}) {
        driver.cameras = {{.path = Camera0, .countReply = {c.low, c.high}}};
        EXPECT_EQ(USB_DLL(1), c.expected) << int(c.low) << "," << int(c.high);
    }
    ASSERT_FALSE(driver.requests.empty());
    EXPECT_EQ(driver.requests.back().code, IoctlPictureCount);
    EXPECT_THAT(driver.requests.back().input, ElementsAre(0, 0));
}

TEST_F(CommandEntryTest, FailedCountRequestGivesMinusOne) {
    driver.cameras = {{.path = Camera0, .controlFails = true}};
    // A failed request gives -1 after one try, with no retry.
    EXPECT_EQ(USB_DLL(1), -1);
    EXPECT_EQ(driver.requests.size(), 1u);
}

TEST_F(CommandEntryTest, TakePictureWaitsAsLongAsTheCameraIsBusy) {
    // 1000 busy replies and then one success make 1001 identical requests.
    driver.cameras = {{.path = Camera0, .busyReplies = 1000}};
    EXPECT_EQ(USB_DLL(2), 1);
    ASSERT_EQ(driver.requests.size(), 1001u);
    for (const RecordedRequest& request : driver.requests) {
        EXPECT_EQ(request.code, IoctlTakePicture);
        EXPECT_THAT(request.input, ElementsAre(1, 0, 0, 0, 0, 0));
    }
}

TEST_F(CommandEntryTest, TakePictureRefusedOrFailed) {
    driver.cameras = {{.path = Camera0, .status = StatusNoPicture}};
    EXPECT_EQ(USB_DLL(2), 0);
    EXPECT_EQ(driver.requests.size(), 1u);
    driver.cameras = {{.path = Camera0, .controlFails = true}};
    // A control failure also gives 0.
    EXPECT_EQ(USB_DLL(2), 0);
}

}  // namespace
}  // namespace vindel::testing

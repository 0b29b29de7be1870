/*
 * Runs the built torv program's enhance command in a fresh temporary folder and checks its exit
 * status, the files it leaves and, for an oversized input, its peak memory. SetUp writes the input
 * bitmaps each test reads, and Run builds the shell command with the program path in single
 * quotes. Expected pictures are rebuilt in process with the library's own reading and enhancement
 * functions.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BitmapHeader.h"
#include "Enhance.h"
#include "ImageFile.h"
#include "ShellCommand.h"
#include "TestFiles.h"

namespace torv {
namespace {

class EnhanceCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Picture picture(6, 4);
        for (size_t i = 0; i < picture.bytes.size(); ++i)
            picture.bytes[i] = static_cast<uint8_t>(i * 29);
        ASSERT_TRUE(WriteBmp(picture, directory_ / "in.bmp"));
        // Writable as it is, too wide once enlarged.
        ASSERT_TRUE(WriteBmp(Picture(MaxImageSide / 2 + 1, 2), directory_ / "wide.bmp"));
    }

    // Runs torv enhance in the temporary folder; the exit status.
    int Run(const std::string& arguments) {
        return testing::RunQuietlyIn(directory_, "'" TORV_PROGRAM "' enhance " + arguments);
    }

    const testing::TemporaryDirectory temporary_{"enhance"};
    // Members initialise in declaration order, so temporary_ exists before this reference to its
    // path is bound.
    const std::filesystem::path& directory_ = temporary_.path();
};

TEST_F(EnhanceCommandTest, WritesTheChosenFormatAndSize) {
    const struct {
        const char* arguments;
        const char* output;
        char signature;
        int width, height;
    } cases[] = {
        {"in.bmp out.bmp", "out.bmp", 'B', 6, 4},
        {"--sxga --tone --saturation in.bmp out.bmp", "out.bmp", 'B', 12, 8},
        {"--quality 75 --sxga in.bmp out.JPG", "out.JPG", '\xff', 12, 8},
        {"--quality=100 in.bmp out.jpeg", "out.jpeg", '\xff', 6, 4},
    };
    for (const auto& [arguments, output, signature, width, height] : cases) {
        SCOPED_TRACE(arguments);
        ASSERT_EQ(Run(arguments), 0);
        // The first byte tells the format, 'B' for a bitmap and 0xFF for JPEG; the char is cast to
        // unsigned char because get() returns the byte as a non-negative int.
        EXPECT_EQ(std::ifstream(directory_ / output).get(), static_cast<unsigned char>(signature));
        std::optional<Picture> written = ReadImage(directory_ / output);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->width, width);
        EXPECT_EQ(written->height, height);
    }
}

TEST_F(EnhanceCommandTest, AppliesTheOperationsInTheFixedOrder) {
    // The flags name enlargement, saturation, tone, yet the expected picture applies tone,
    // saturation, then enlargement, so the result must not follow the flag order.
    ASSERT_EQ(Run("--sxga --saturation --tone in.bmp out.bmp"), 0);
    Picture expected = *ReadImage(directory_ / "in.bmp");
    CorrectTone(expected);
    BoostSaturation(expected, expected);
    EnlargePseudoSxga(expected);
    EXPECT_EQ(ReadImage(directory_ / "out.bmp"), expected);
}

TEST_F(EnhanceCommandTest, RefusesWrongRequestsWithoutWriting) {
    // Status 2 marks a malformed request: quality outside 1..100 or without a value, quality for a
    // bitmap, an unknown option, no output. Status 1 marks a run-time failure: missing input,
    // missing folder, or a result too wide.
    const std::pair<const char*, int> cases[] = {
        {"--quality 0 in.bmp out.jpg", 2}, {"--quality 101 in.bmp out.jpg", 2},
        {"--quality in.bmp out.jpg", 2},   {"--quality 80 in.bmp out.bmp", 2},
        {"--sharpen in.bmp out.bmp", 2},   {"in.bmp", 2},
        {"missing.bmp out.bmp", 1},        {"in.bmp no/such/folder/out.bmp", 1},
        {"--sxga wide.bmp out.bmp", 1},
    };
    for (auto [arguments, status] : cases) EXPECT_EQ(Run(arguments), status) << arguments;
    EXPECT_FALSE(std::filesystem::exists(directory_ / "out.jpg"));
    EXPECT_FALSE(std::filesystem::exists(directory_ / "out.bmp"));
    EXPECT_EQ(Run("--help"), 0);
}

// 81 megapixels are readable, but not once enlarged: the refusal comes from the header,
// before 243 MB of pixels are read.
TEST_F(EnhanceCommandTest, AResultTooLargeIsRefusedBeforeThePictureIsRead) {
    const std::filesystem::path huge = directory_ / "huge.bmp";
    {
        const auto header = BitmapHeader(9000, 9000);
        std::ofstream(huge, std::ios::binary)
            .write(reinterpret_cast<const char*>(header.data()), header.size());
    }
    // The file is lengthened to its full size without writing pixels, so only the header carries
    // the dimensions.
    std::filesystem::resize_file(huge, BitmapHeaderSize + uint64_t{BitmapRowSize(9000)} * 9000);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execl(TORV_PROGRAM, TORV_PROGRAM, "enhance", "--sxga", huge.c_str(),
              (directory_ / "out.bmp").c_str(), nullptr);
        // Reached only if exec fails; _exit skips the exit handlers the child inherited from the
        // test process.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    // The peak resident size must stay far below the pixel data, showing the pixels were never
    // loaded.
    EXPECT_LT(usage.ru_maxrss, 40 * 1024) << "kilobytes";
    EXPECT_FALSE(std::filesystem::exists(directory_ / "out.bmp"));
}

}  // namespace
}  // namespace torv

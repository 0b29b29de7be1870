/*
 * Runs the torv encode command as a child process on files in a temporary directory and checks its
 * exit status and output. SetUp writes a 40 by 30 bitmap, a text file, and an old.torv whose
 * content must survive every refused run. Sparse bitmaps, whose headers claim a size while their
 * pixels are a hole, let huge inputs be tested without using the disk space. wait4 reports the
 * child's peak resident memory for the size cases.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "BitmapHeader.h"
#include "Decoder.h"
#include "ImageFile.h"
#include "ShellCommand.h"
#include "TestFiles.h"

namespace torv {
namespace {

class EncodeCommand : public ::testing::Test {
  protected:
    void SetUp() override {
        Picture picture(40, 30);
        // i * 7 wraps modulo 256, so the pixels vary instead of forming a flat image.
        for (size_t i = 0; i < picture.bytes.size(); ++i)
            picture.bytes[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(WriteBmp(picture, directory_ / "in.bmp"));
        std::ofstream(directory_ / "text.txt") << "not a picture";
        std::ofstream(directory_ / "old.torv") << "earlier content";
    }

    int Run(const std::string& arguments) {
        // The program path sits inside single quotes so that the shell takes it as one word.
        return testing::RunQuietlyIn(directory_, "'" TORV_PROGRAM "' encode " + arguments);
    }

    std::string Contents(const char* name) { return testing::ReadText(directory_ / name); }

    const testing::TemporaryDirectory temporary_{"encode"};
    // Binds to temporary_, which is declared first and so is constructed before this reference is
    // set.
    const std::filesystem::path& directory_ = temporary_.path();
};

TEST_F(EncodeCommand, WritesAStreamTheDecoderAccepts) {
    ASSERT_EQ(Run("in.bmp out.torv"), 0);
    const std::string stream = Contents("out.torv");
    ASSERT_FALSE(stream.empty());
    std::vector<uint8_t> output(vindel::DecodedPictureSize);
    // DecodePicture returns 1 for an accepted stream.
    EXPECT_EQ(vindel::DecodePicture(reinterpret_cast<const uint8_t*>(stream.data()),
                                    static_cast<int32_t>(stream.size()), output.data()),
              1);
}

TEST_F(EncodeCommand, RefusesAndKeepsTheOldFile) {
    const struct {
        const char* arguments;
        int exitStatus;
    } cases[] = {
        {"--help", 0}, {"missing.png old.torv", 1},  {"text.txt old.torv", 1},
        {"in.bmp", 2}, {"in.bmp old.torv extra", 2}, {"--fast in.bmp old.torv", 2},
    };
    for (const auto& [arguments, exitStatus] : cases) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Run(arguments), exitStatus);
        // Each run, from --help to the usage errors with status 2, leaves old.torv unchanged.
        EXPECT_EQ(Contents("old.torv"), "earlier content");
    }
    // Output into a folder that does not exist fails with status 1.
    EXPECT_EQ(Run("in.bmp no-such-folder/out.torv"), 1);
}

// A bitmap header claiming width x height, its pixels a hole in a sparse file.
void WriteSparseBitmap(const std::filesystem::path& file, uint32_t width, uint32_t height) {
    const auto header = BitmapHeader(width, height);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    // Extends the file to the header plus row size times height, leaving the pixel area an
    // unwritten hole; the product is computed in off_t.
    ASSERT_EQ(ftruncate(fd, BitmapHeaderSize + off_t{BitmapRowSize(width)} * height), 0);
    close(fd);
}

struct Finished {
    int status;
    long maxResidentKilobytes;
};

Finished RunEncode(const std::filesystem::path& in, const std::filesystem::path& out) {
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        // stderr goes to /dev/null to keep messages out of the test output; stdout is left as it
        // is.
        dup2(null, STDERR_FILENO);
        execl(TORV_PROGRAM, TORV_PROGRAM, "encode", in.c_str(), out.c_str(), nullptr);
        // Exit status 127 is reached only when execl fails.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    // ru_maxrss is in kilobytes on Linux; a child ended by a signal is reported with status -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// The picture is scaled as it is read: one at the pixel limit (300 MB of pixels) takes
// no more memory than a small one, and one past the limit is refused from its header.
TEST_F(EncodeCommand, AHugePictureIsScaledInLittleMemoryAndOnePastTheLimitRefused) {
    // An 80 MB ceiling, far below the 300 MB of pixels in the 10000 by 10000 case.
    constexpr long MostKilobytes = 80 * 1024;
    const struct {
        uint32_t width, height;
        int exitStatus;
    } cases[] = {{10000, 10000, 0}, {10001, 10000, 1}, {MaxImageSide + 1, 100, 1}};
    for (const auto& [width, height, exitStatus] : cases) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        WriteSparseBitmap(directory_ / "huge.bmp", width, height);
        const Finished run = RunEncode(directory_ / "huge.bmp", directory_ / "huge.torv");
        EXPECT_EQ(run.status, exitStatus);
        EXPECT_LT(run.maxResidentKilobytes, MostKilobytes);
        // The output must exist only after a successful run, and it is removed so that the next
        // case starts without it.
        EXPECT_EQ(std::filesystem::exists(directory_ / "huge.torv"), exitStatus == 0);
        std::filesystem::remove(directory_ / "huge.torv");
    }
}

}  // namespace
}  // namespace torv

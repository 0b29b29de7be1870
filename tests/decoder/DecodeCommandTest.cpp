/*
 * Runs the built program's decode command in a temporary directory. SetUp writes a valid picture,
 * the same picture cut 100 bytes short, a file one byte over MaxPictureSize, and an old.bmp to be
 * overwritten. The tests compare the written bitmap with DecodePicture's output, check the exit
 * statuses, and check that each refused run leaves old.bmp's three bytes as they were. They also
 * read input from a FIFO and from a pipe.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Decoder.h"
#include "ShellCommand.h"
#include "StreamBuilder.h"
#include "TestFiles.h"

namespace vindel {
namespace {

using Bytes = std::vector<uint8_t>;
using torv::testing::ReadBytes;
using torv::testing::WriteBytes;

class DecodeCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(directory / "picture", picture);
        WriteBytes(directory / "incomplete", Bytes(picture.begin(), picture.end() - 100));
        WriteBytes(directory / "oversized", Bytes(MaxPictureSize + 1, 5));
        WriteBytes(directory / "old.bmp", {'o', 'l', 'd'});
    }

    // Only the program path is quoted; the arguments reach the shell as they are, so they split at
    // spaces.
    int Decode(const std::string& arguments) const {
        return torv::testing::RunQuietlyIn(directory.path(),
                                           "'" TORV_PROGRAM "' decode " + arguments);
    }

    const Bytes picture = torv::testing::VariedPicture(5);
    const torv::testing::TemporaryDirectory directory{"torv-decode"};
};

TEST_F(DecodeCommandTest, WritesTheDecodedBitmap) {
    ASSERT_EQ(Decode("picture out.bmp"), 0);
    const Bytes bitmap = ReadBytes(directory / "out.bmp");
    // A 54-byte header, then exactly DecodedPictureSize bytes of pixels that must equal
    // DecodePicture's output.
    ASSERT_EQ(bitmap.size(), 54u + DecodedPictureSize);
    EXPECT_EQ(bitmap[0], 'B');
    Bytes pixels(DecodedPictureSize);
    ASSERT_EQ(DecodePicture(picture.data(), static_cast<int32_t>(picture.size()), pixels.data()),
              1);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), bitmap.begin() + 54));
}

TEST_F(DecodeCommandTest, RefusesAndKeepsTheOldFile) {
    const struct {
        const char* arguments;
        // Status 1 where the input cannot be read or decoded, 2 where the number of arguments is
        // wrong, and 0 for help.
        int exitStatus;
    } cases[] = {
        {"--help", 0},
        {"incomplete old.bmp", 1},
        {"oversized old.bmp", 1},
        {"missing old.bmp", 1},
        {"picture", 2},
        {"picture old.bmp extra", 2},
    };
    for (const auto& [arguments, exitStatus] : cases) {
        EXPECT_EQ(Decode(arguments), exitStatus) << arguments;
        EXPECT_EQ(ReadBytes(directory / "old.bmp"), (Bytes{'o', 'l', 'd'})) << arguments;
    }
    // An output path in a missing folder also fails with 1.
    EXPECT_EQ(Decode("picture no-such-folder/out.bmp"), 1);
}

// A FIFO nobody writes to is refused at once as empty; a pipe with a writer is read
// to its end.
TEST_F(DecodeCommandTest, ReadsPipesAndNeverWaitsForAFifoWriter) {
    ASSERT_EQ(mkfifo((directory / "fifo").c_str(), 0600), 0);
    // Ended by timeout, the run would exit with 124 rather than 1, so a 1 shows the FIFO was
    // refused without waiting.
    EXPECT_EQ(torv::testing::RunQuietlyIn(directory.path(),
                                          "timeout 20 '" TORV_PROGRAM "' decode fifo old.bmp"),
              1);
    EXPECT_EQ(ReadBytes(directory / "old.bmp"), (Bytes{'o', 'l', 'd'}));
    ASSERT_EQ(torv::testing::RunQuietlyIn(
                  directory.path(), "cat picture | '" TORV_PROGRAM "' decode /dev/stdin piped.bmp"),
              0);
    ASSERT_EQ(Decode("picture out.bmp"), 0);
    // The piped bitmap equals the one decoded from the file, so the pipe was read to its end.
    EXPECT_EQ(ReadBytes(directory / "piped.bmp"), ReadBytes(directory / "out.bmp"));
}

}  // namespace
}  // namespace vindel

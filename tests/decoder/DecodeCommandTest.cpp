#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Decoder.h"
#include "StreamBuilder.h"

namespace vindel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class DecodeCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "torv-decode-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        Write("picture", picture);
        Write("incomplete", Bytes(picture.begin(), picture.end() - 100));
        Write("oversized", Bytes(MaxPictureSize + 1, 5));
        Write("old.bmp", {'o', 'l', 'd'});
    }
    void TearDown() override { fs::remove_all(directory); }

    void Write(const char* name, const Bytes& bytes) {
        std::ofstream(directory / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    Bytes Read(const char* name) const {
        std::ifstream file(directory / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }
    int Decode(const std::string& arguments) const {
        const std::string command = "cd '" + directory.string() +
                                    "' && '" TORV_PROGRAM "' decode " + arguments +
                                    " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const Bytes picture = torv::testing::VariedPicture(5);
    fs::path directory;
};

TEST_F(DecodeCommandTest, WritesTheDecodedBitmap) {
    ASSERT_EQ(Decode("picture out.bmp"), 0);
    const Bytes bitmap = Read("out.bmp");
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
        EXPECT_EQ(Read("old.bmp"), (Bytes{'o', 'l', 'd'})) << arguments;
    }
    EXPECT_EQ(Decode("picture no-such-folder/out.bmp"), 1);
}

}  // namespace
}  // namespace vindel

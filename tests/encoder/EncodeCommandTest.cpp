#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Decoder.h"
#include "ImageFile.h"

namespace torv {
namespace {

class EncodeCommand : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "encode-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        Picture picture(40, 30);
        for (size_t i = 0; i < picture.bytes.size(); ++i)
            picture.bytes[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(WriteBmp(picture, directory_ / "in.bmp"));
        std::ofstream(directory_ / "text.txt") << "not a picture";
        std::ofstream(directory_ / "old.torv") << "earlier content";
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }

    int Run(const std::string& arguments) {
        const std::string command = "cd '" + directory_.string() +
                                    "' && '" TORV_PROGRAM "' encode " + arguments +
                                    " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Contents(const char* name) {
        std::ifstream file(directory_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    std::filesystem::path directory_;
};

TEST_F(EncodeCommand, WritesAStreamTheDecoderAccepts) {
    ASSERT_EQ(Run("in.bmp out.torv"), 0);
    const std::string stream = Contents("out.torv");
    ASSERT_FALSE(stream.empty());
    std::vector<uint8_t> output(vindel::DecodedPictureSize);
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
        EXPECT_EQ(Contents("old.torv"), "earlier content");
    }
    EXPECT_EQ(Run("in.bmp no-such-folder/out.torv"), 1);
}

}  // namespace
}  // namespace torv

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
        for (size_t i = 0; i < picture.bytes.size(); ++i)
            picture.bytes[i] = static_cast<uint8_t>(i * 7);
        ASSERT_TRUE(WriteBmp(picture, directory_ / "in.bmp"));
        std::ofstream(directory_ / "text.txt") << "not a picture";
        std::ofstream(directory_ / "old.torv") << "earlier content";
    }

    int Run(const std::string& arguments) {
        return testing::RunQuietlyIn(directory_, "'" TORV_PROGRAM "' encode " + arguments);
    }

    std::string Contents(const char* name) { return testing::ReadText(directory_ / name); }

    const testing::TemporaryDirectory temporary_{"encode"};
    const std::filesystem::path& directory_ = temporary_.path();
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

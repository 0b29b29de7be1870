// What take-picture and --import put into the store, decoded as a client would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "ControlCodes.h"
#include "Decoder.h"
#include "EmulatorProcess.h"
#include "ImageFile.h"
#include "WireClient.h"

namespace torv::testing {
namespace {

struct Rgb {
    int red, green, blue;
};

// Decodes a stored picture; the colour at its centre, or nothing when it is refused.
std::optional<Rgb> CentreColour(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), {});
    size_t length = stream.size();
    if (length > vindel::MaxPictureSize) return std::nullopt;
    stream.resize((length + 63) / 64 * 64 + 64);  // read as the library reads: zeros behind
    std::vector<uint8_t> pixels(vindel::DecodedPictureSize);
    if (vindel::DecodePicture(stream.data(), static_cast<int32_t>(length), pixels.data()) == 0)
        return std::nullopt;
    const uint8_t* centre = &pixels[(240 * 640 + 320) * 3];
    return Rgb{centre[2], centre[1], centre[0]};
}

std::filesystem::path SolidImage(const std::filesystem::path& path, Rgb colour) {
    Picture picture(320, 240);
    for (size_t i = 0; i < picture.bytes.size(); i += 3) {
        picture.bytes[i] = static_cast<uint8_t>(colour.blue);
        picture.bytes[i + 1] = static_cast<uint8_t>(colour.green);
        picture.bytes[i + 2] = static_cast<uint8_t>(colour.red);
    }
    EXPECT_TRUE(WriteBmp(picture, path));
    return path;
}

void ExpectColour(const std::filesystem::path& file, Rgb expected) {
    std::optional<Rgb> colour = CentreColour(file);
    ASSERT_TRUE(colour) << file << " does not decode";
    EXPECT_NEAR(colour->red, expected.red, 12) << file;
    EXPECT_NEAR(colour->green, expected.green, 12) << file;
    EXPECT_NEAR(colour->blue, expected.blue, 12) << file;
}

std::vector<std::filesystem::path> StoredFiles(const std::filesystem::path& store) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(store)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

const Rgb Red{220, 30, 30}, Blue{20, 40, 210};

class SceneTest : public ::testing::Test {
protected:
    void TakePictures(int count) {
        WireClient control(camera.SocketPath());
        ASSERT_EQ(control.Open(""), 0u);
        for (int i = 0; i < count; ++i) {
            auto reply = control.Poll(vindel::IoctlTakePicture, 1);
            ASSERT_TRUE(reply && reply->succeeded == 1);
            ASSERT_EQ(reply->status(), 0);
        }
    }

    EmulatorProcess camera;
};

TEST_F(SceneTest, GeneratedScenesDecodeAndDifferFromShotToShot) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    std::vector<std::filesystem::path> files = StoredFiles(camera.StoreDir());
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) EXPECT_TRUE(CentreColour(file)) << file;
    std::ifstream first(files[0], std::ios::binary), second(files[1], std::ios::binary);
    EXPECT_NE(std::string(std::istreambuf_iterator<char>(first), {}),
              std::string(std::istreambuf_iterator<char>(second), {}));
}

TEST_F(SceneTest, ScenesFolderIsCycledInNameOrder) {
    std::filesystem::path folder = camera.RuntimeDir() / "scenes";
    std::filesystem::create_directory(folder);
    SolidImage(folder / "2-blue.bmp", Blue);
    SolidImage(folder / "1-red.bmp", Red);
    ASSERT_TRUE(camera.Start({"--scenes", folder.string()}));
    TakePictures(3);
    std::vector<std::filesystem::path> files = StoredFiles(camera.StoreDir());
    ASSERT_EQ(files.size(), 3u);
    ExpectColour(files[0], Red);
    ExpectColour(files[1], Blue);
    ExpectColour(files[2], Red);
}

TEST_F(SceneTest, ImportStoresEveryReadableImageAndNamesTheOthers) {
    std::filesystem::path red = SolidImage(camera.RuntimeDir() / "red.bmp", Red);
    std::filesystem::path blue = SolidImage(camera.RuntimeDir() / "blue.bmp", Blue);
    std::filesystem::path output = camera.RuntimeDir() / "import.out";
    std::string command = "'" + EmulatorProcess::Program().string() + "' --store '" +
                          camera.StoreDir().string() + "' --import '" + red.string() +
                          "' /nonexistent.png '" + blue.string() + "' >'" + output.string() +
                          "' 2>&1";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(output);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("/nonexistent.png"), std::string::npos) << text;
    EXPECT_NE(text.find("stored " + blue.string() + " as 000002.torv"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(camera.RuntimeDir() / "devices")) << "import must not serve";

    ExpectColour(camera.StoreDir() / "000001.torv", Red);
    ExpectColour(camera.StoreDir() / "000002.torv", Blue);
}

}  // namespace
}  // namespace torv::testing

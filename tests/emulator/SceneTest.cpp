// What take-picture and --import put into the store, decoded as a client would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "Decoder.h"
#include "DriverProtocol.h"
#include "EmulatorProcess.h"
#include "ImageFile.h"
#include "TestFiles.h"
#include "TestPictures.h"
#include "WireClient.h"

namespace torv::testing {
namespace {

struct Rgb {
    int red, green, blue;
};

// Decodes a stored picture; the colour at its centre, or nothing when it is refused.
std::optional<Rgb> CentreColour(const std::filesystem::path& file) {
    std::vector<uint8_t> stream = ReadBytes(file);
    size_t length = stream.size();
    // A stream longer than the decoder's limit counts as refused without decoding it.
    if (length > vindel::MaxPictureSize) return std::nullopt;
    // Rounds the length up to a multiple of 64 and adds 64 zero bytes; a 100-byte stream becomes
    // 192 bytes, while the decoder is still told 100.
    stream.resize((length + 63) / 64 * 64 + 64);  // read as the library reads: zeros behind
    std::vector<uint8_t> pixels(vindel::DecodedPictureSize);
    // A zero result from DecodePicture is taken as refusal.
    if (vindel::DecodePicture(stream.data(), static_cast<int32_t>(length), pixels.data()) == 0)
        return std::nullopt;
    // Offset of row 240, column 320 in rows of 640 three-byte pixels; the bytes are read blue,
    // green, red, hence the reversed order in the returned Rgb.
    const uint8_t* centre = &pixels[(240 * 640 + 320) * 3];
    return Rgb{centre[2], centre[1], centre[0]};
}

std::filesystem::path SolidImage(const std::filesystem::path& path, Rgb colour) {
    // Channels are passed blue first. A failed write is recorded as a test failure, but the path
    // is still returned.
    EXPECT_TRUE(WriteBmp(UniformPicture(320, 240, colour.blue, colour.green, colour.red), path));
    return path;
}

void ExpectColour(const std::filesystem::path& file, Rgb expected) {
    std::optional<Rgb> colour = CentreColour(file);
    ASSERT_TRUE(colour) << file << " does not decode";
    // Each channel may differ by up to 12 from the colour written, since the picture comes back
    // through encoding and decoding.
    EXPECT_NEAR(colour->red, expected.red, 12) << file;
    EXPECT_NEAR(colour->green, expected.green, 12) << file;
    EXPECT_NEAR(colour->blue, expected.blue, 12) << file;
}

std::vector<std::filesystem::path> StoredFiles(const std::filesystem::path& store) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(store))
        files.push_back(entry.path());
    // Sorting by path puts the stored names in order, so index 0 is the first picture taken;
    // directory iteration order itself is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

const Rgb Red{220, 30, 30}, Blue{20, 40, 210};

class SceneTest : public ::testing::Test {
  protected:
    // One connection on the control endpoint (the empty name) polls take-picture count times;
    // every reply must report success and a zero status byte.
    void TakePictures(int count) {
        WireClient control(camera.SocketPath());
        ASSERT_EQ(control.Open(""), 0u);
        for (int i = 0; i < count; ++i) {
            auto reply = control.Poll(vindel::IoctlTakePicture, 1);
            ASSERT_TRUE(reply && reply->succeeded == 1);
            ASSERT_EQ(reply->status(), 0);
        }
    }

    // Also used before Start: its runtime and store directories hold setup files and serve the
    // import command, which never starts the server.
    EmulatorProcess camera;
};

TEST_F(SceneTest, GeneratedScenesDecodeAndDifferFromShotToShot) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    std::vector<std::filesystem::path> files = StoredFiles(camera.StoreDir());
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) EXPECT_TRUE(CentreColour(file)) << file;
    // Two shots from generated scenes must not be byte-identical.
    EXPECT_NE(ReadBytes(files[0]), ReadBytes(files[1]));
}

TEST_F(SceneTest, ScenesFolderIsCycledInNameOrder) {
    std::filesystem::path folder = camera.RuntimeDir() / "scenes";
    std::filesystem::create_directory(folder);
    // Written in reverse name order, so the expected red, blue, red sequence comes from the file
    // names and not from the creation order.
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
    // Starts from a string, not a literal: GCC 12 at -O3 reports a false overlap
    // (-Wrestrict) for literal + temporary string.
    std::string command = std::string("'") + EmulatorProcess::Program().string() + "' --store '" +
                          camera.StoreDir().string() + "' --import '" + red.string() +
                          "' /nonexistent.png '" + blue.string() + "' >'" + output.string() +
                          "' 2>&1";
    int status = std::system(command.c_str());
    // std::system returns a wait status; the exit code is expected to be 1 because one of the
    // three inputs does not exist.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string text = ReadText(output);
    EXPECT_NE(text.find("/nonexistent.png"), std::string::npos) << text;
    // The missing file in the middle takes no number: blue, the third argument, is stored as
    // 000002.torv.
    EXPECT_NE(text.find("stored " + blue.string() + " as 000002.torv"), std::string::npos) << text;
    // The absence of a devices entry under the runtime directory is what this test takes as the
    // import run not having served.
    EXPECT_FALSE(std::filesystem::exists(camera.RuntimeDir() / "devices"))
        << "import must not serve";

    ExpectColour(camera.StoreDir() / "000001.torv", Red);
    ExpectColour(camera.StoreDir() / "000002.torv", Blue);
}

}  // namespace
}  // namespace torv::testing

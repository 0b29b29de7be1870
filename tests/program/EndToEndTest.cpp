// torv save-all and an interval run against a real torv-camera, the real
// libVindel.so and real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "CameraPictures.h"
#include "EndToEndFixture.h"
#include "FakeJob.h"
#include "ImageFile.h"
#include "JobTexts.h"
#include "ShellCommand.h"
#include "SystemServices.h"
#include "TestFiles.h"

namespace torv::testing {
namespace {

TEST_F(EndToEndTest, SaveAllCommandSavesEveryPictureAsDecoded) {
    ASSERT_TRUE(camera.Start());
    TakePictures(3);
    const std::vector<Picture> decoded = DecodedStore(camera);
    ASSERT_EQ(RunTorv("save-all --bmp " + (output / "bmp").string()), 0) << Stderr();
    const std::vector<std::filesystem::path> bitmaps = RunFolderFiles(output / "bmp");
    ASSERT_EQ(bitmaps.size(), 3u);
    EXPECT_EQ(bitmaps[2].filename(), "TORV003.bmp");
    EXPECT_EQ(ReadAll(bitmaps), decoded);

    // A plain JPEG is compressed from the temporary bitmap a band of rows at a time: the
    // bytes must be those of the whole decoded picture.
    ASSERT_EQ(RunTorv("save-all " + (output / "jpeg").string()), 0) << Stderr();
    const std::vector<std::filesystem::path> jpegs = RunFolderFiles(output / "jpeg");
    ASSERT_EQ(jpegs.size(), 3u);
    for (size_t i = 0; i < jpegs.size(); ++i)
        EXPECT_TRUE(ReadBytes(jpegs[i]) ==
                    EncodeJpeg(decoded[i], DefaultJpegQuality, PictureMetadata(std::nullopt)))
            << i;
}

class NewPicturesEndToEndTest : public EndToEndTest {
  protected:
    std::filesystem::path index = output / ".torv-saved-pictures";

    // Runs `torv save-all --new --bmp` and returns the pictures of the folder it made,
    // moving that folder away as a user would, so a later run's folder cannot be
    // mistaken for it; none when it made no folder.
    std::vector<Picture> RunNew() {
        EXPECT_EQ(RunTorv("save-all --new --bmp " + output.string()), 0) << Stderr();
        std::vector<Picture> saved;
        for (const auto& entry : std::filesystem::directory_iterator(output)) {
            if (!entry.is_directory()) continue;
            EXPECT_TRUE(saved.empty()) << "a second folder " << entry.path();
            saved = ReadAll(FilesIn(entry.path()));
            std::filesystem::remove_all(entry.path());
        }
        return saved;
    }
};

TEST_F(NewPicturesEndToEndTest, SavesNothingTwiceAndThenExactlyTheLaterPictures) {
    ASSERT_TRUE(camera.Start());
    TakePictures(3);
    EXPECT_EQ(RunNew(), DecodedStore(camera));
    EXPECT_TRUE(std::filesystem::is_regular_file(index));

    EXPECT_TRUE(RunNew().empty());
    EXPECT_NE(Stderr().find("no new pictures (3 saved by an earlier --new run)"), std::string::npos)
        << Stderr();
    std::vector<std::filesystem::path> left;
    for (const auto& entry : std::filesystem::directory_iterator(output)) left.push_back(entry);
    EXPECT_EQ(left, std::vector<std::filesystem::path>{index});  // no folder made

    TakePictures(2);
    const std::vector<Picture> stored = DecodedStore(camera);
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(RunNew(), (std::vector<Picture>{stored[3], stored[4]}));
    EXPECT_NE(ReadText(stdoutFile).find("TORV004.bmp"), std::string::npos)  // the camera's place
        << ReadText(stdoutFile);
}

TEST_F(NewPicturesEndToEndTest, ADamagedRecordIsReportedAndItsPictureSavedAgain) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    RunNew();
    std::vector<uint8_t> bytes = ReadBytes(index);
    ASSERT_GT(bytes.size(), 40u);
    // Another hex digit inside the first picture's digest: only its check tells.
    bytes[30] = bytes[30] == '0' ? '1' : '0';
    WriteBytes(index, bytes);

    EXPECT_EQ(RunNew(), std::vector<Picture>{DecodedStore(camera)[0]});
    EXPECT_NE(Stderr().find("torv save-all: " + index.string() +
                            ": 1 damaged record was dropped; its picture is saved again"),
              std::string::npos)
        << Stderr();
    EXPECT_TRUE(RunNew().empty());  // rewritten with both
}

TEST_F(EndToEndTest, SaveAllCommandExitCodesTellWhatWentWrong) {
    EXPECT_EQ(RunTorv("save-all " + output.string(), "LC_ALL=ja_JP.UTF-8"), 4)
        << Stderr();  // no camera
    EXPECT_NE(Stderr().find("カメラが見つかりません"), std::string::npos);
    ASSERT_TRUE(camera.Start());
    TakePictures(1);
    const std::filesystem::path plainFile = camera.RuntimeDir() / "plain-file";
    WriteBytes(plainFile, {'x'});
    EXPECT_EQ(RunTorv("save-all " + plainFile.string(), "LC_ALL=ja_JP.UTF-8"), 5);
    EXPECT_NE(Stderr().find("フォルダを作成できませんでした: " + plainFile.string() + "/torv画像"),
              std::string::npos);
    EXPECT_EQ(RunTorv("interval --every 9"), 2);
}

// Japanese under a Japanese locale, English under any other, whether or not the
// locale is installed.
TEST_F(EndToEndTest, SaveAllSpeaksTheLanguageOfTheLocale) {
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    struct Case {
        const char* locale;
        const char* progress;
        const char* summary;
    };
    const Case cases[] = {
        {"LANG=ja_JP.UTF-8", "1/2枚目を処理中...", "torv save-all: 2 枚の画像を "},
        {"LANG=en_US.UTF-8", "Processing picture 1 of 2...", "torv save-all: 2 pictures saved in "},
        {"LANG=de_DE.UTF-8", "Processing picture 1 of 2...", "torv save-all: 2 pictures saved in "},
        {"LANG=C", "Processing picture 1 of 2...", "torv save-all: 2 pictures saved in "},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(RunTorv("save-all " + output.string(), c.locale), 0) << Stderr();
        const std::string lines = Stderr();
        EXPECT_NE(lines.find(std::string(c.progress) + " ["), std::string::npos) << lines;
        EXPECT_NE(lines.find(c.summary), std::string::npos) << lines;
    }
}

TEST_F(EndToEndTest, IntervalCommandRefusesToWaitWithoutACameraAndEndsOnCtrlC) {
    EXPECT_EQ(RunTorv("interval " + output.string()), 4) << Stderr();
    ASSERT_TRUE(camera.Start());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!std::freopen(stdoutFile.c_str(), "w", stdout) ||
            !std::freopen(stderrFile.c_str(), "w", stderr))
            _exit(127);
        execl(TORV_PROGRAM, "torv", "interval", output.c_str(), "--every", "10", nullptr);
        _exit(127);
    }
    // The run announces itself once Ctrl-C is in its hands.
    for (int wait = 0; wait < 200 && Stderr().find("Ctrl-C ends the run") == std::string::npos;
         ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "Ctrl-C must end the run, not kill the process";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(output));  // no shot before the first interval
}

// Steps are driven directly instead of waiting out the interval, and need not pause.
class NoPauseServices : public SystemServices {
  public:
    void Sleep(std::chrono::milliseconds) override {}
};

TEST_F(EndToEndTest, IntervalRunFrom125PicturesSavesTwoAndStopsInItsThirdStep) {
    ASSERT_TRUE(camera.Start());
    FillStore(125);

    NoPauseServices services;
    Log log;
    FakeIntervalView view(log);
    view.directory = output.string();
    view.jpeg = false;
    IntervalShooting run(services, view);
    run.StartStop();
    std::vector<StepOutcome> outcomes;
    while (view.timerEnabled && outcomes.size() < 5) {
        outcomes.push_back(run.Step());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct file names
    }
    EXPECT_EQ(outcomes, (std::vector<StepOutcome>{StepOutcome::Saved, StepOutcome::Saved,
                                                  StepOutcome::LimitReached}));
    EXPECT_EQ(view.messages,
              std::vector<std::string>{"撮影枚数が127枚を超えました。撮影を終了します"});
    const std::vector<Picture> stored = DecodedStore(camera);
    ASSERT_EQ(stored.size(), 127u);  // the third shot finds the camera's memory full
    EXPECT_EQ(ReadAll(FilesIn(output)), (std::vector<Picture>{stored[125], stored[126]}));
}

}  // namespace
}  // namespace torv::testing

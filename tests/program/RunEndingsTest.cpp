// How a torv run ends in an unfriendly world: a signal in the middle, a reader of its
// output that goes away, its folder swapped for a link by the folder's owner, a hook
// that never returns. Whatever ends it, every picture told as saved is in the folder the
// run made, and with --new recorded exactly once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "CameraPictures.h"
#include "SavedPictureIndex.h"
#include "ShellCommand.h"
#include "TestFiles.h"
#include "TorvRun.h"

namespace torv::testing {
namespace {

class RunEndingsTest : public ::testing::Test {
  protected:
    EmulatorProcess camera;
    std::filesystem::path output = camera.RuntimeDir() / "output";
    std::filesystem::path logs = camera.RuntimeDir();

    // A slow camera with enough pictures that a run is still going when it is ended.
    void StartSlowCamera() {
        ASSERT_TRUE(camera.Start());
        TakePictures(30);
        camera.Stop();
        ASSERT_TRUE(camera.Start({"--busy", "20"}));
    }

    size_t Records() {
        return ParseSavedPictureJournal(ReadText(output / SavedPictureIndexName)).digests.size();
    }

    std::filesystem::path Script(const std::string& name, const std::string& body) {
        const std::filesystem::path script = logs / name;
        const std::string text = "#!/bin/sh\n" + body + "\n";
        WriteBytes(script, std::vector<uint8_t>(text.begin(), text.end()));
        chmod(script.c_str(), 0700);
        return script;
    }
};

TEST_F(RunEndingsTest, TermAndHupEndARunLikeCtrlCWithEveryFileRecordedAndTheEndTold) {
    StartSlowCamera();
    const std::vector<Picture> stored = DecodedStore(camera);
    size_t filesBefore = 0;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        TorvRun run(logs, "signal" + std::to_string(signal),
                    {"save-all", "--new", "--json", "--bmp", output.string()});
        ASSERT_TRUE(run.WaitForSaved(2)) << run.Errors();
        kill(run.Pid(), signal);
        EXPECT_EQ(run.Wait(), 128 + signal) << run.Errors();
        const std::vector<std::string> lines = run.SavedFiles();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NE(lines.back().find("\"outcome\":\"stopped\""), std::string::npos) << lines.back();
        size_t files = 0;
        for (const std::filesystem::path& folder : Folders(output))
            if (std::filesystem::is_directory(folder)) {
                files += FilesIn(folder).size();
                ExpectSavedAsStored(folder, stored);
            }
        EXPECT_EQ(files - filesBefore, lines.size() - 1);  // every file told, and no other
        EXPECT_EQ(Records(), files);
        filesBefore = files;
    }
}

TEST_F(RunEndingsTest, AReaderThatGoesAwayEndsTheRunWithFilesAndRecordsInStep) {
    StartSlowCamera();
    const int status = RunShellCommand(
        "bash -c \"'" TORV_PROGRAM "' save-all --new --json --bmp '" + output.string() + "' 2>'" +
        (logs / "pipe.err").string() + "' | head -n 1 >/dev/null; exit \\${PIPESTATUS[0]}\"");
    EXPECT_EQ(status, 141) << ReadText(logs / "pipe.err");
    EXPECT_NE(ReadText(logs / "pipe.err").find("SIGPIPE"), std::string::npos);
    const std::vector<std::filesystem::path> folders = Folders(output);
    size_t files = 0;
    for (const std::filesystem::path& folder : folders)
        if (std::filesystem::is_directory(folder)) files += FilesIn(folder).size();
    EXPECT_GE(files, 1u);
    EXPECT_LT(files, 30u);
    EXPECT_EQ(Records(), files);
}

// The owner of DIR swaps the run's new folder for a link to somewhere else after the
// first picture: the run goes on in the folder it made, and nothing lands behind the link.
TEST_F(RunEndingsTest, AFolderSwappedForALinkKeepsGettingThePicturesAndTheLinkGetsNone) {
    ASSERT_TRUE(camera.Start());
    TakePictures(9);
    const std::vector<Picture> stored = DecodedStore(camera);
    const std::filesystem::path elsewhere = logs / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    const std::filesystem::path moved = logs / "moved";
    const std::filesystem::path hook =
        Script("swap",
               "[ \"$TORV_ACTION\" = saved ] && [ \"$TORV_PICTURE\" = 1 ] || exit 0\n"
               "folder=$(dirname \"$TORV_FILE\")\n"
               "mv \"$folder\" '" +
                   moved.string() + "' && ln -s '" + elsewhere.string() + "' \"$folder\"");
    TorvRun run(logs, "swapped", {"save-all", "--bmp", "--hook", hook.string(), output.string()});
    EXPECT_EQ(run.Wait(), 0) << run.Errors();
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    EXPECT_EQ(FilesIn(moved).size(), 9u);
    ExpectSavedAsStored(moved, stored);
}

TEST_F(RunEndingsTest, AHookPastItsTimeLimitIsEndedAndTheRunGoesOn) {
    ASSERT_TRUE(camera.Start());
    TakePictures(3);
    const std::filesystem::path hook =
        Script("sleepy",
               "[ \"$TORV_ACTION\" = saved ] && [ \"$TORV_PICTURE\" = 2 ] && sleep 300\n"
               "exit 0");
    TorvRun run(
        logs, "hooked",
        {"save-all", "--bmp", "--hook", hook.string(), "--hook-timeout", "1", output.string()});
    EXPECT_EQ(run.Wait(), 0) << run.Errors();
    const std::string errors = run.Errors();
    EXPECT_NE(errors.find("waiting for the hook"), std::string::npos) << errors;
    EXPECT_NE(errors.find("--hook-timeout"), std::string::npos) << errors;
    EXPECT_EQ(run.SavedFiles().size(), 3u);

    // An empty program is no program.
    TorvRun empty(logs, "empty", {"save-all", "--hook", "", output.string()});
    EXPECT_EQ(empty.Wait(), 2);
}

}  // namespace
}  // namespace torv::testing

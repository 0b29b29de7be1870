/*
 * Drives the save-all job through SaveAllRig, whose fake services, camera and view record every
 * step as a text entry in services.log and keep the files and folders made. Each test sets fields
 * on the fakes, calls Run once per rig, then checks the outcome, the log, files, directories and
 * view.messages, and uses ExpectIdle to check that the rig is left idle. The cases cover the full
 * order of steps, a missing library or camera, counts of zero or below, dated folder names already
 * taken, folders left empty, camera faults, the fetch range, enhancements and per-picture
 * switches, failures with their paths, stops, and the base directory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Enhance.h"
#include "FakeJob.h"
#include "JobTexts.h"

namespace torv::testing {
namespace {

// Finds an entry anywhere in the log, for checks that do not pin the whole order.
bool Logged(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Every saved file's path, in the files container's iteration order.
std::vector<std::string> FileNames(const SaveAllRig& rig) {
    std::vector<std::string> names;
    for (const auto& entry : rig.services.files) names.push_back(entry.first.string());
    return names;
}

TEST(SaveAllTest, RunsTheStepsInOrderAndLeavesAGapForAFailedFetch) {
    SaveAllRig rig;
    rig.services.camera.pictures = 3;
    rig.services.camera.failingFetches = {1};
    const SaveAllResult result = rig.Run();

    // Count 3 gives maximum 4, and counts of zero or below give maximum 1, so the bar is sized to
    // the count plus one. Each picture i logs label i/3, position i-1, events, then a hold, send
    // 10+i and a release. The failed send 12 has no load, write, preview or trailing events, so
    // TORV002 is skipped and files keep the camera's numbering. Quality is 90 unless the view sets
    // it.
    const Log expected = {"load library",
                          "send 0",
                          "send 1",
                          "progress open",
                          "inputs off",
                          "mkdir " + Folder,
                          "maximum 4",
                          "label 1/3枚目を処理中...",
                          "position 0",
                          "events",
                          "hold hand-over",
                          "send 11",
                          "load temp",
                          "release hand-over",
                          "write " + Folder + "TORV001.jpg q90",
                          "preview TORV001.jpg",
                          "events",
                          "label 2/3枚目を処理中...",
                          "position 1",
                          "events",
                          "hold hand-over",
                          "send 12",
                          "release hand-over",
                          "label 3/3枚目を処理中...",
                          "position 2",
                          "events",
                          "hold hand-over",
                          "send 13",
                          "load temp",
                          "release hand-over",
                          "write " + Folder + "TORV003.jpg q90",
                          "preview TORV003.jpg",
                          "events",
                          "inputs on",
                          "release library",
                          "progress close"};
    EXPECT_EQ(rig.services.log, expected);
    EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
    EXPECT_EQ(result.folder, Folder);
    EXPECT_EQ(result.saved, 2);
    // With no switches on, the file holds camera picture 2 as fetched.
    EXPECT_EQ(rig.services.files[Folder + "TORV003.jpg"].picture, CameraPicture(2));
    EXPECT_FALSE(rig.services.files[Folder + "TORV003.jpg"].metadata.captured);  // never invented
    EXPECT_TRUE(rig.view.messages.empty());
    ExpectIdle(rig);
}

// Without the library, nothing but the load is tried. Without a camera, only send 0 goes out, and
// the library is released before the message appears.
TEST(SaveAllTest, EndsBeforeCreatingAnythingWithoutLibraryOrCamera) {
    struct Case {
        bool library, camera;
        Log log;
        std::string message;
        SaveAllOutcome outcome;
    } cases[] = {
        {false,
         true,
         {"load library", "message libVindel.soのロードに失敗しました"},
         "libVindel.soのロードに失敗しました",
         SaveAllOutcome::LibraryUnavailable},
        {true,
         false,
         {"load library", "send 0", "release library", "message カメラが見つかりません"},
         "カメラが見つかりません",
         SaveAllOutcome::NoCamera},
    };
    for (const Case& c : cases) {
        SaveAllRig rig;
        rig.services.libraryAvailable = c.library;
        rig.services.camera.present = c.camera;
        EXPECT_EQ(rig.Run().outcome, c.outcome);
        EXPECT_EQ(rig.services.log, c.log);
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.message});
        ExpectIdle(rig);
    }
}

// A count of 0, -1 or -5 is an empty camera when faults are not reported: the folder is still
// made, and the bar's maximum is 1, as for zero.
TEST(SaveAllTest, EmptyOrNegativeCountCreatesTheFolderAndSavesNothing) {
    for (int count : {0, -1, -5}) {
        SaveAllRig rig;
        rig.services.camera.reportedCount = count;
        EXPECT_EQ(rig.Run().outcome, SaveAllOutcome::Finished) << count;
        EXPECT_EQ(rig.services.directories, std::set<std::filesystem::path>{Folder});
        EXPECT_TRUE(rig.services.files.empty());
        EXPECT_TRUE(Logged(rig.services.log, "progress open"));
        EXPECT_TRUE(Logged(rig.services.log, "maximum 1"));
        EXPECT_TRUE(rig.view.messages.empty());
        ExpectIdle(rig);
    }
}

// The clock stands at 250 ms, so the run sleeps 750 ms to the next whole second; onSleep moves the
// fake clock there and the folder takes that second's name.
TEST(SaveAllTest, AnExistingFolderIsNeverSharedTheRunWaitsForTheNextSecond) {
    SaveAllRig rig;
    rig.services.camera.pictures = 1;
    rig.services.time.millisecond = 250;
    rig.services.directories = {Folder};  // another run's, made this very second
    rig.services.onSleep = [&](std::chrono::milliseconds pause) {
        EXPECT_EQ(pause.count(), 750);
        rig.services.time.second += 1;
        rig.services.time.millisecond = 0;
    };
    const SaveAllResult result = rig.Run();
    // It differs from Folder only in the seconds, which are one higher.
    const std::string next = "/pics/torv画像2026年03月04日05時06分08秒/";
    EXPECT_EQ(result.folder, next);
    EXPECT_TRUE(Logged(rig.services.log, "sleep 750"));
    EXPECT_EQ(FileNames(rig), std::vector<std::string>{next + "TORV001.jpg"});
}

// Runs started at the same moment take the following seconds' names; names taken for
// DatedFolderSeconds in a row were made ahead by someone, and the run gives up.
TEST(SaveAllTest, TakenDatedFolderNamesAreTriedForAFewSecondsOnly) {
    // The clock starts at 400 ms, so the first sleep is 600 and later ones 1000. Names from the
    // run's own second (second 7, as in Folder) on are pre-made.
    for (const int taken : {DatedFolderSeconds - 1, DatedFolderSeconds}) {
        SaveAllRig rig;
        rig.services.camera.pictures = 1;
        rig.services.time.millisecond = 400;
        auto folderAt = [&](int second) {
            LocalTime time = rig.services.time;
            time.second = second;
            return SaveAllFolder("/pics", time);
        };
        for (int i = 0; i < taken; ++i) rig.services.directories.insert(folderAt(7 + i));
        rig.services.onSleep = [&](std::chrono::milliseconds) {
            rig.services.time.second += 1;
            rig.services.time.millisecond = 0;
        };
        const SaveAllResult result = rig.Run();

        std::vector<std::string> sleeps;
        for (const std::string& entry : rig.services.log)
            if (entry.starts_with("sleep ")) sleeps.push_back(entry);
        // Both cases log DatedFolderSeconds - 1 sleeps: with one name fewer taken, the last try
        // succeeds; with all taken, the run gives up after its last try without sleeping again.
        std::vector<std::string> expectedSleeps(DatedFolderSeconds - 1, "sleep 1000");
        expectedSleeps.front() = "sleep 600";
        EXPECT_EQ(sleeps, expectedSleeps) << taken;
        if (taken < DatedFolderSeconds) {
            EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
            EXPECT_EQ(FileNames(rig),
                      std::vector<std::string>{folderAt(7 + taken) + "TORV001.jpg"});
            continue;
        }
        EXPECT_EQ(result.outcome, SaveAllOutcome::FolderFailed);
        EXPECT_TRUE(rig.services.files.empty());
        // The message gives the number of seconds tried and the last name tried.
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{
                                         Formatted(DatedFoldersTakenText, DatedFolderSeconds,
                                                   folderAt(7 + DatedFolderSeconds - 1).c_str())});
        ExpectIdle(rig);
    }
}

// The terminal takes back the folder of a run that saved nothing; the dialog keeps it.
TEST(SaveAllTest, ARunThatSavedNothingLeavesNoFolderWhereTheViewSaysSo) {
    // keepsEmptyFolder true (the dialog) keeps a folder with no pictures; false (the terminal)
    // removes it and reports an empty folder path.
    struct Case {
        const char* name;
        int pictures;
        bool fetchesFail;
        bool stopped;
        SaveAllOutcome outcome;
    } cases[] = {
        {"empty camera", 0, false, false, SaveAllOutcome::Finished},
        {"no fetch brings a picture", 2, true, false, SaveAllOutcome::Finished},
        {"stopped before the first picture", 2, true, true, SaveAllOutcome::Stopped},
        {"one picture saved", 1, false, false, SaveAllOutcome::Finished},
    };
    for (const Case& c : cases) {
        for (const bool keeps : {true, false}) {
            SaveAllRig rig;
            rig.services.camera.pictures = c.pictures;
            // Both pictures of the 2-picture camera fail to fetch; in the stopped case the stop is
            // already requested before Run.
            if (c.fetchesFail) rig.services.camera.failingFetches = {0, 1};
            rig.view.stopRequested = c.stopped;
            rig.view.keepsEmptyFolder = keeps;
            const SaveAllResult result = rig.Run();
            EXPECT_EQ(result.outcome, c.outcome) << c.name;
            const bool folderStays = keeps || result.saved > 0;
            EXPECT_EQ(result.folder, folderStays ? Folder : "") << c.name << keeps;
            EXPECT_EQ(rig.services.directories.count(Folder), folderStays ? 1u : 0u)
                << c.name << keeps;
            ExpectIdle(rig);
        }
    }
}

// Where the run reports camera faults (the terminal), a silent camera ends it; the
// dialog passes over the same faults.
TEST(SaveAllTest, ASilentCameraEndsARunThatReportsCameraFaults) {
    struct Case {
        const char* name;
        bool reports;
        std::optional<int> reportedCount;
        bool diesAfterFirstPicture;
        SaveAllOutcome outcome;
        std::vector<std::string> messages;
        int saved;
        bool folder;
    } cases[] = {
        {"count fails", true, -1, false, SaveAllOutcome::CountFailed, {CountFailedText}, 0, false},
        {"count fails, dialog", false, -1, false, SaveAllOutcome::Finished, {}, 0, true},
        {"camera dies", true, {}, true, SaveAllOutcome::CameraLost, {CameraLostText}, 1, true},
        {"camera dies, dialog", false, {}, true, SaveAllOutcome::Finished, {}, 1, true},
    };
    for (const Case& c : cases) {
        SaveAllRig rig;
        rig.services.camera.pictures = 4;
        rig.services.camera.reportedCount = c.reportedCount;
        rig.view.reportsCameraFaults = c.reports;
        if (c.diesAfterFirstPicture)
            rig.view.onEvents = [&] {
                if (!rig.services.files.empty()) rig.services.camera.present = false;
            };
        const SaveAllResult result = rig.Run();
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(rig.view.messages, c.messages) << c.name;
        EXPECT_EQ(result.saved, c.saved) << c.name;
        EXPECT_EQ(rig.services.directories.size(), c.folder ? 1u : 0u) << c.name;
        ExpectIdle(rig);
    }
    // One failed fetch from a camera that still answers is only a gap.
    SaveAllRig rig;
    rig.services.camera.pictures = 3;
    rig.services.camera.failingFetches = {1};
    rig.view.reportsCameraFaults = true;
    const SaveAllResult result = rig.Run();
    EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(result.saved, 2);
    // After the failed fetch, one more send 0 goes out and the camera answers it, so the run goes
    // on. Without fault reporting, the first test shows a single send 0.
    EXPECT_EQ(std::count(rig.services.log.begin(), rig.services.log.end(), "send 0"), 2);
}

// Labels reach 130/130 and sends reach 140 (10 + 130), but only the first 127 pictures give files,
// the last being TORV127.
TEST(SaveAllTest, CountAboveTheFetchRangeCountsThroughButSaves127) {
    SaveAllRig rig;
    rig.services.camera.pictures = 130;
    EXPECT_EQ(rig.Run().saved, 127);
    EXPECT_EQ(rig.services.files.size(), 127u);
    EXPECT_TRUE(rig.services.files.count(Folder + "TORV127.jpg"));
    EXPECT_TRUE(Logged(rig.services.log, "label 130/130枚目を処理中..."));
    EXPECT_TRUE(Logged(rig.services.log, "send 140"));
    ExpectIdle(rig);
}

// The expected picture is built by applying tone, then saturation, then pseudo-SXGA to picture 0,
// the same order the saved file must show.
TEST(SaveAllTest, AppliesTheChosenEnhancementsInOrder) {
    struct Case {
        bool tone, saturation, sxga;
    } cases[] = {{false, false, false},
                 {true, false, false},
                 {false, true, false},
                 {false, false, true},
                 {true, true, true}};
    for (const Case& c : cases) {
        SaveAllRig rig;
        rig.services.camera.pictures = 1;
        rig.view.tone = c.tone;
        rig.view.saturation = c.saturation;
        rig.view.sxga = c.sxga;
        rig.Run();

        Picture expected = CameraPicture(0);
        if (c.tone) CorrectTone(expected);
        if (c.saturation) {
            // BoostSaturation takes a separate source, so it reads a copy while changing expected.
            const Picture copy = expected;
            BoostSaturation(expected, copy);
        }
        if (c.sxga) EnlargePseudoSxga(expected);
        EXPECT_EQ(rig.services.files[Folder + "TORV001.jpg"].picture, expected)
            << c.tone << c.saturation << c.sxga;
    }
}

TEST(SaveAllTest, ReadsSwitchesPerPictureWhileInputsStayFixed) {
    SaveAllRig rig;
    rig.services.camera.pictures = 2;
    rig.view.jpeg = false;
    int events = 0;
    // Width 8 for the first file and 16 for the second show the switch took effect from the next
    // picture on. The second file is still BMP because jpeg stayed false.
    rig.view.onEvents = [&] {
        // Ticked while the first picture's preview is processed.
        if (++events == 2) rig.view.sxga = true;
    };
    rig.Run();
    EXPECT_EQ(rig.services.files[Folder + "TORV001.bmp"].picture.width, 8);
    EXPECT_EQ(rig.services.files[Folder + "TORV002.bmp"].picture.width, 16);
    EXPECT_FALSE(rig.services.files[Folder + "TORV002.bmp"].jpeg);
}

TEST(SaveAllTest, FailuresReportThePathAndLeaveTheDialogIdle) {
    struct Case {
        void (*arrange)(FakeServices&);
        std::string message;
        SaveAllOutcome outcome;
        size_t files;
    } cases[] = {
        {[](FakeServices& s) { s.folderCreatable = false; },
         "フォルダを作成できませんでした: " + Folder, SaveAllOutcome::FolderFailed, 0},
        {[](FakeServices& s) { s.tempReadable = false; },
         "一時ファイルを読み込めませんでした: /run/torv/chtemp.bmp", SaveAllOutcome::TempLoadFailed,
         0},
        {[](FakeServices& s) { s.unwritable = {Folder + "TORV002.jpg"}; },
         "画像ファイルを保存できませんでした: " + Folder + "TORV002.jpg",
         SaveAllOutcome::WriteFailed, 1},
        {[](FakeServices& s) { s.handOverOutcome = HandOver::Failed; }, "the hand-over is kept",
         SaveAllOutcome::HandOverFailed, 0},
    };
    // Each failure shows one message naming the path. Only the write case leaves a file, TORV001,
    // written before TORV002 fails.
    for (const Case& c : cases) {
        SaveAllRig rig;
        rig.services.camera.pictures = 3;
        c.arrange(rig.services);
        EXPECT_EQ(rig.Run().outcome, c.outcome);
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(rig.services.files.size(), c.files);
        // The message is the last step logged, after inputs come back and the library is released.
        EXPECT_EQ(rig.services.log.back(), "message " + c.message);  // once idle again
        ExpectIdle(rig);
    }
}

TEST(SaveAllTest, ClosingDuringARunStopsAfterTheCurrentPicture) {
    SaveAllRig rig;
    rig.services.camera.pictures = 5;
    // The first events tick comes before the first fetch, yet TORV001 is saved: the stop takes
    // effect once the current picture is done.
    rig.view.onEvents = [&] { rig.view.stopRequested = true; };
    EXPECT_EQ(rig.Run().outcome, SaveAllOutcome::Stopped);
    EXPECT_EQ(FileNames(rig), std::vector<std::string>{Folder + "TORV001.jpg"});
    ExpectIdle(rig);
}

// A stop that arrives as the hand-over's result ends the run with Stopped, no files and no
// message.
TEST(SaveAllTest, AStopWhileWaitingForTheHandOverEndsTheRunWithoutAWord) {
    SaveAllRig rig;
    rig.services.camera.pictures = 2;
    rig.services.handOverOutcome = HandOver::Stopped;
    EXPECT_EQ(rig.Run().outcome, SaveAllOutcome::Stopped);
    EXPECT_TRUE(rig.services.files.empty());
    EXPECT_TRUE(rig.view.messages.empty());
    ExpectIdle(rig);
}

TEST(SaveAllTest, BaseDirectoryEndingWithSeparatorIsUsedUnchanged) {
    SaveAllRig rig;
    rig.services.camera.pictures = 1;
    // The folder name is appended straight after "/", giving the leading "//" expected below;
    // quality 1 reaches the file as given.
    rig.view.directory = "/";
    rig.view.quality = 1;
    rig.Run();
    EXPECT_EQ(FileNames(rig),
              std::vector<std::string>{"//torv画像2026年03月04日05時06分07秒/TORV001.jpg"});
    EXPECT_EQ(rig.services.files.begin()->second.quality, 1);
}

}  // namespace
}  // namespace torv::testing

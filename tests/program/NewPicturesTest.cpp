// A save-all run that saves only the pictures no earlier such run saved under the same
// base directory, against the in-memory camera and file system.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeJob.h"
#include "JobTexts.h"
#include "SavedPictureIndex.h"

namespace torv::testing {
namespace {

// Runs save-all in OnlyNew mode several times over one SaveAllRig. The saved-picture journal at
// Index lives in the rig's text files, so it carries from run to run while RunNew wipes the log,
// the saved files and the directories. Between runs a test raises the picture count or arranges a
// fault, then checks the logged calls, the SaveAllResult counts, the file names and, through
// Remembered, which camera pictures the journal lists.
const std::filesystem::path Index = "/pics/.torv-saved-pictures";

// Each run starts with the files of the one before moved away, as a user would.
SaveAllResult RunNew(SaveAllRig& rig) {
    // textFiles is left alone because it holds the journal, so the next run sees what earlier runs
    // recorded. Clearing the log makes each expected log cover only the last run.
    rig.services.log.clear();
    rig.services.files.clear();
    rig.services.directories.clear();
    return RunSaveAll(rig.services, rig.view, PictureSelection::OnlyNew);
}

std::vector<std::string> FileNames(const SaveAllRig& rig) {
    std::vector<std::string> names;
    for (const auto& entry : rig.services.files) names.push_back(entry.first.filename());
    return names;
}

// The pictures the index remembers, as camera picture numbers (0-based).
std::vector<int> Remembered(const SaveAllRig& rig, int pictures) {
    const SavedPictureJournal journal = ParseSavedPictureJournal(rig.services.textFiles.at(Index));
    EXPECT_TRUE(journal.compact);
    std::vector<int> numbers;
    // Digests are taken in file order and each is matched against every camera picture. The result
    // keeps the journal's order, and a digest shared by several pictures adds each of their
    // numbers.
    for (const PictureDigest& digest : journal.digests)
        for (int i = 0; i < pictures; ++i)
            if (DigestOf(CameraPicture(i)) == digest) numbers.push_back(i);
    return numbers;
}

TEST(NewPicturesTest,
     SkipsWhatWasSavedMakesTheFolderLateAndRecordsEachPictureOnceWrittenBeforeTellingIt) {
    SaveAllRig rig;
    rig.services.camera.pictures = 1;
    ASSERT_EQ(RunNew(rig).saved, 1);
    rig.services.camera.pictures = 2;
    const SaveAllResult result = RunNew(rig);

    // Picture 0 is still fetched, yet nothing is written for it. The journal is locked before any
    // fetch, and the folder is made only after that skip, just before the first write. The new
    // record is appended and flushed after the file is written but before its preview is shown.
    const Log expected = {"load library",
                          "send 0",
                          "send 1",
                          "progress open",
                          "inputs off",
                          "lock " + Index.string(),
                          "maximum 3",
                          "label 1/2枚目を処理中...",
                          "position 0",
                          "events",
                          "hold hand-over",
                          "send 11",
                          "load temp",
                          "release hand-over",
                          "label 2/2枚目を処理中...",
                          "position 1",
                          "events",
                          "hold hand-over",
                          "send 12",
                          "load temp",
                          "release hand-over",
                          "mkdir " + Folder,
                          "write " + Folder + "TORV002.jpg q90",
                          "append " + Index.string(),
                          "flush " + Index.string(),
                          "preview TORV002.jpg",
                          "events",
                          "inputs on",
                          "release library",
                          "progress close"};
    EXPECT_EQ(rig.services.log, expected);
    EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
    EXPECT_EQ(result.folder, Folder);
    EXPECT_EQ(result.saved, 1);
    EXPECT_EQ(result.alreadySaved, 1);
    // Files are named after the camera position, so picture 1 becomes TORV002 even though it is
    // the only file this run saved.
    EXPECT_EQ(rig.services.files[Folder + "TORV002.jpg"].picture, CameraPicture(1));
    EXPECT_EQ(Remembered(rig, 2), (std::vector<int>{0, 1}));
    EXPECT_TRUE(rig.view.messages.empty());
}

TEST(NewPicturesTest, ASecondRunFindsNothingNewAndMakesNoFolderThenSavesOnlyLaterPictures) {
    SaveAllRig rig;
    rig.services.camera.pictures = 3;
    EXPECT_EQ(RunNew(rig).saved, 3);
    EXPECT_EQ(FileNames(rig),
              (std::vector<std::string>{"TORV001.jpg", "TORV002.jpg", "TORV003.jpg"}));

    rig.services.folderCreatable = false;  // not even tried
    // With folderCreatable false, a run that tried to make the folder would end as FolderFailed.
    // Finished with an empty folder therefore shows that nothing new means no mkdir.
    SaveAllResult result = RunNew(rig);
    EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
    EXPECT_EQ(result.folder, "");
    EXPECT_EQ(result.saved, 0);
    EXPECT_EQ(result.alreadySaved, 3);
    EXPECT_TRUE(rig.services.files.empty());
    // An already-saved picture is neither given a folder nor recorded a second time.
    for (const std::string& entry : rig.services.log) {
        EXPECT_FALSE(entry.starts_with("mkdir")) << entry;
        EXPECT_FALSE(entry.starts_with("append")) << entry;
    }

    rig.services.folderCreatable = true;
    // Pictures 0 to 2 are already in the journal, so only 3 and 4 are new, saved as TORV004 and
    // TORV005.
    rig.services.camera.pictures = 5;
    result = RunNew(rig);
    EXPECT_EQ(result.saved, 2);
    EXPECT_EQ(FileNames(rig), (std::vector<std::string>{"TORV004.jpg", "TORV005.jpg"}));
    EXPECT_EQ(rig.services.files[Folder + "TORV005.jpg"].picture, CameraPicture(4));
    EXPECT_EQ(Remembered(rig, 5), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(rig.view.messages.empty());
}

TEST(NewPicturesTest, ADamagedIndexIsReportedAndRewrittenWithWhatCanBeTrusted) {
    // A clean journal with records for pictures 0 and 1, built by a separate rig so every case
    // starts from the same text.
    const std::string good = [] {
        SaveAllRig first;
        first.services.camera.pictures = 2;
        RunNew(first);
        return first.services.textFiles.at(Index);
    }();
    // remembered traces the repair. With the last record torn, only picture 0 survives, so the
    // rewrite lists 0 and then 1 and 2 are appended as saved. With the first record changed, only
    // 1 survives, giving 1, 0, 2. Garbage keeps nothing, so all three are appended.
    const struct {
        std::string name;
        std::string contents;
        std::string problem;
        std::vector<int> remembered;  // in file order
    } cases[] = {
        {"last record torn",
         good.substr(0, good.size() - 20),
         DroppedRecordsText(Index, 1),
         {0, 1, 2}},
        {"first record changed",
         std::string(good).replace(30, 1, "x"),
         DroppedRecordsText(Index, 1),
         {1, 0, 2}},
        {"garbage",
         "GIF89a",
         SavedPicturesDamagedText + Index.string() + ": 保存済み画像の一覧ではありません",
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveAllRig rig;
        rig.services.camera.pictures = 3;
        rig.services.textFiles[Index] = c.contents;
        const SaveAllResult result = RunNew(rig);
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.problem});
        EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
        // Two saves where one of the two records survived (the lost picture plus picture 2), and
        // three where the whole file was rejected.
        EXPECT_EQ(result.saved, c.name == "garbage" ? 3 : 2);
        EXPECT_EQ(Remembered(rig, 3), c.remembered);
        // Rewritten once, then opened afresh: the lock belongs to the file that replaced it.
        EXPECT_EQ(std::count(rig.services.log.begin(), rig.services.log.end(),
                             "replace " + Index.string()),
                  1);
        EXPECT_EQ(
            std::count(rig.services.log.begin(), rig.services.log.end(), "lock " + Index.string()),
            2);
    }
}

// Refused, or waited for until the user stops: either way before the camera is asked
// for a picture, and without a folder.
TEST(NewPicturesTest, AnIndexThatCannotBeUsedEndsTheRunBeforeAnyFetch) {
    // arrange is a plain function pointer, which the captureless lambdas below convert to.
    const struct {
        std::string name;
        void (*arrange)(SaveAllRig&);
        SaveAllOutcome outcome;
        std::vector<std::string> messages;
    } cases[] = {
        {"refused",
         [](SaveAllRig& rig) { rig.services.unreadable = {Index}; },
         SaveAllOutcome::WriteFailed,
         {SavedPicturesUnusableText + Index.string() + ": unreadable"}},
        {"held by another run",
         [](SaveAllRig& rig) { rig.services.lockedElsewhere = {Index}; },
         SaveAllOutcome::Stopped,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveAllRig rig;
        rig.services.camera.pictures = 3;
        c.arrange(rig);
        const SaveAllResult result = RunNew(rig);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(rig.view.messages, c.messages);
        EXPECT_EQ(result.folder, "");
        for (const std::string& entry : rig.services.log) {
            // Plain "send 1" is allowed. A longer entry starting with it, such as the "send 11"
            // that opens a fetch in the first test's log, would mean a picture was requested.
            EXPECT_FALSE(entry.starts_with("send 1") && entry != "send 1") << entry;
            EXPECT_FALSE(entry.starts_with("mkdir")) << entry;
        }
        ExpectIdle(rig);
    }
}

// Pictures 3 and 5 hold picture 1 again, picture 4 picture 2: each is reported once
// under its first, on every run, and none is saved twice.
TEST(NewPicturesTest, PicturesTheSameAsAnEarlierOneOfTheCameraAreReportedAndSkipped) {
    SaveAllRig rig;
    rig.services.camera.pictures = 5;
    // The pairs are 0-based: pictures 2 and 4 copy picture 0 and picture 3 copies picture 1,
    // matching the 3, 5 and 4 of the comment above.
    rig.services.camera.copies = {{2, 0}, {3, 1}, {4, 0}};
    const std::vector<std::string> reported = {SameAsEarlierText(2, 1), SameAsEarlierText(1, 2)};
    SaveAllResult result = RunNew(rig);
    EXPECT_EQ(result.saved, 2);
    EXPECT_EQ(result.sameAsEarlier, 3);
    EXPECT_EQ(FileNames(rig), (std::vector<std::string>{"TORV001.jpg", "TORV002.jpg"}));
    EXPECT_EQ(rig.view.messages, reported);

    rig.view.messages.clear();
    result = RunNew(rig);
    // The journal holds only the two originals, so they now count as already saved, while the
    // three copies are found and reported again.
    EXPECT_EQ(result.alreadySaved, 2);
    EXPECT_EQ(result.sameAsEarlier, 3);
    EXPECT_EQ(rig.view.messages, reported);
}

TEST(NewPicturesTest, ARunThatFailsHalfwayKeepsTheRecordOfWhatItSaved) {
    SaveAllRig rig;
    rig.services.camera.pictures = 3;
    // Picture 1's file cannot be written, so the run fails after picture 0 was saved and recorded.
    rig.services.unwritable = {Folder + "TORV002.jpg"};
    SaveAllResult result = RunNew(rig);
    EXPECT_EQ(result.outcome, SaveAllOutcome::WriteFailed);
    EXPECT_EQ(Remembered(rig, 3), (std::vector<int>{0}));

    rig.services.unwritable.clear();
    result = RunNew(rig);
    EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
    EXPECT_EQ(FileNames(rig), (std::vector<std::string>{"TORV002.jpg", "TORV003.jpg"}));

    // An index that cannot be written ends the run after the picture it failed to record.
    rig.services.camera.pictures = 5;
    // Pictures 3 and 4 are new. TORV004 is written, but its record cannot be appended, so the run
    // stops before picture 4.
    rig.services.unwritable = {Index};
    result = RunNew(rig);
    EXPECT_EQ(result.outcome, SaveAllOutcome::WriteFailed);
    EXPECT_EQ(FileNames(rig), std::vector<std::string>{"TORV004.jpg"});
    EXPECT_EQ(rig.view.messages.back(),
              SavedPicturesWriteFailedText + Index.string() + ": cannot write");
    // A failed run still closes the progress view and turns inputs back on.
    EXPECT_FALSE(rig.view.progressOpen);
    EXPECT_TRUE(rig.view.inputsEnabled);
}

TEST(NewPicturesTest, AFolderThatCannotBeMadeEndsTheRunAtTheFirstNewPicture) {
    SaveAllRig rig;
    rig.services.camera.pictures = 2;
    rig.services.folderCreatable = false;
    const SaveAllResult result = RunNew(rig);
    // Unlike a run with nothing new, result.folder names the folder that failed.
    EXPECT_EQ(result.outcome, SaveAllOutcome::FolderFailed);
    EXPECT_EQ(result.folder, Folder);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{FolderFailedText + Folder});
    // The journal exists but is empty, since it was opened before any picture and no file was ever
    // written to record.
    EXPECT_EQ(rig.services.textFiles.at(Index), "");
}

}  // namespace
}  // namespace torv::testing

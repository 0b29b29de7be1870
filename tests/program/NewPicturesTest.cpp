// A save-all run that saves only the pictures no earlier such run saved under the same
// base directory, against the in-memory camera and file system.
#include <gtest/gtest.h>

#include "FakeJob.h"
#include "JobTexts.h"
#include "SavedPictureIndex.h"

namespace torv::testing {
namespace {

const std::filesystem::path Index = "/pics/.torv-saved-pictures";

// Each run starts with the files of the one before moved away, as a user would.
SaveAllResult RunNew(SaveAllRig& rig) {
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
    std::string why;
    const std::optional<std::vector<PictureDigest>> digests =
        ParseSavedPictureIndex(rig.services.textFiles.at(Index), &why);
    EXPECT_TRUE(digests) << why;
    std::vector<int> numbers;
    for (const PictureDigest& digest : digests.value_or(std::vector<PictureDigest>{}))
        for (int i = 0; i < pictures; ++i)
            if (DigestOf(CameraPicture(i)) == digest) numbers.push_back(i);
    return numbers;
}

TEST(NewPicturesTest, SkipsWhatWasSavedMakesTheFolderLateAndRecordsEachPictureAtOnce) {
    SaveAllRig rig;
    rig.services.camera.pictures = 1;
    ASSERT_EQ(RunNew(rig).saved, 1);
    rig.services.camera.pictures = 2;
    const SaveAllResult result = RunNew(rig);

    const Log expected = {"load library",
                          "send 0",
                          "send 1",
                          "progress open",
                          "inputs off",
                          "read " + Index.string(),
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
                          "preview TORV002.jpg",
                          "replace " + Index.string(),
                          "events",
                          "inputs on",
                          "release library",
                          "progress close"};
    EXPECT_EQ(rig.services.log, expected);
    EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
    EXPECT_EQ(result.folder, Folder);
    EXPECT_EQ(result.saved, 1);
    EXPECT_EQ(result.alreadySaved, 1);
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
    SaveAllResult result = RunNew(rig);
    EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
    EXPECT_EQ(result.folder, "");
    EXPECT_EQ(result.saved, 0);
    EXPECT_EQ(result.alreadySaved, 3);
    EXPECT_TRUE(rig.services.files.empty());
    for (const std::string& entry : rig.services.log) {
        EXPECT_FALSE(entry.starts_with("mkdir")) << entry;
        EXPECT_FALSE(entry.starts_with("replace")) << entry;
    }

    rig.services.folderCreatable = true;
    rig.services.camera.pictures = 5;
    result = RunNew(rig);
    EXPECT_EQ(result.saved, 2);
    EXPECT_EQ(FileNames(rig), (std::vector<std::string>{"TORV004.jpg", "TORV005.jpg"}));
    EXPECT_EQ(rig.services.files[Folder + "TORV005.jpg"].picture, CameraPicture(4));
    EXPECT_EQ(Remembered(rig, 5), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(rig.view.messages.empty());
}

TEST(NewPicturesTest, ADamagedIndexIsReportedNotTrustedAndRewritten) {
    const std::string good = [] {
        SaveAllRig first;
        first.services.camera.pictures = 2;
        RunNew(first);
        return first.services.textFiles.at(Index);
    }();
    const struct {
        std::string name;
        std::optional<std::string> contents;  // none: the file cannot be read
        std::string problem;
    } cases[] = {
        {"truncated", good.substr(0, good.size() - 20),
         Index.string() + ": 途中で切れています: 終わりの行がありません"},
        {"garbage", "GIF89a", Index.string() + ": 保存済み画像の一覧ではありません"},
        {"extended by hand", good + good.substr(good.find('\n') + 1, 65),
         Index.string() + ": 終わりの行の後に続きがあります"},
        {"unreadable", std::nullopt, Index.string() + ": unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveAllRig rig;
        rig.services.camera.pictures = 3;
        if (c.contents)
            rig.services.textFiles[Index] = *c.contents;
        else
            rig.services.unreadable = {Index};
        const SaveAllResult result = RunNew(rig);
        EXPECT_EQ(rig.view.messages,
                  std::vector<std::string>{SavedPicturesDamagedText + c.problem});
        EXPECT_EQ(result.outcome, SaveAllOutcome::Finished);
        EXPECT_EQ(result.saved, 3);
        EXPECT_EQ(Remembered(rig, 3), (std::vector<int>{0, 1, 2}));
    }
}

TEST(NewPicturesTest, ARunThatFailsHalfwayKeepsTheRecordOfWhatItSaved) {
    SaveAllRig rig;
    rig.services.camera.pictures = 3;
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
    rig.services.unwritable = {Index};
    result = RunNew(rig);
    EXPECT_EQ(result.outcome, SaveAllOutcome::WriteFailed);
    EXPECT_EQ(FileNames(rig), std::vector<std::string>{"TORV004.jpg"});
    EXPECT_EQ(rig.view.messages.back(),
              SavedPicturesWriteFailedText + Index.string() + ": cannot write");
    EXPECT_FALSE(rig.view.progressOpen);
    EXPECT_TRUE(rig.view.inputsEnabled);
}

TEST(NewPicturesTest, AFolderThatCannotBeMadeEndsTheRunAtTheFirstNewPicture) {
    SaveAllRig rig;
    rig.services.camera.pictures = 2;
    rig.services.folderCreatable = false;
    const SaveAllResult result = RunNew(rig);
    EXPECT_EQ(result.outcome, SaveAllOutcome::FolderFailed);
    EXPECT_EQ(result.folder, Folder);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{FolderFailedText + Folder});
    EXPECT_EQ(rig.services.textFiles.count(Index), 0u);
}

}  // namespace
}  // namespace torv::testing

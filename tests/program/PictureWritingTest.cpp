// A save-all run whose pictures are written beside the next fetch does what a run that
// writes each picture in turn does: the same files, outcome, view steps and index.
#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <stdexcept>

#include "FakeJob.h"
#include "JobTexts.h"
#include "SavedPictureIndex.h"

namespace torv::testing {
namespace {

// The saved-picture index file, placed directly in /pics, the base folder under which the rig's
// dated folders are made.
const std::filesystem::path Index = std::string("/pics/") + SavedPictureIndexName;

// Yields N for a "send N" entry only when N is at least vindel::CodeFirstFetch, so the lower sends
// logged before the progress opens fall away while fetch sends such as "send 12" (the second
// picture's, as the threaded test below waits for) count.
std::optional<int> FetchCode(const std::string& entry) {
    if (!entry.starts_with("send ")) return std::nullopt;
    const int code = std::stoi(entry.substr(5));
    return code >= vindel::CodeFirstFetch ? std::optional(code) : std::nullopt;
}

// The run's steps without those of its fetches, which alone may move.
Log WithoutFetches(const Log& log) {
    // Holds, releases and temp loads go too: in the in-turn log they bracket each fetch (hold,
    // send, load temp, release), so they move with it.
    Log steps;
    for (const std::string& entry : log)
        if (!FetchCode(entry) && entry != "hold hand-over" && entry != "release hand-over" &&
            entry != "load temp")
            steps.push_back(entry);
    return steps;
}

// Keeps fetch codes in log order; the main test compares their sequence, not where they sit among
// the writes.
std::vector<int> FetchCodes(const Log& log) {
    std::vector<int> codes;
    for (const std::string& entry : log)
        if (const std::optional<int> code = FetchCode(entry)) codes.push_back(*code);
    return codes;
}

// Each case is arranged identically on an in-turn rig and a beside rig. Results, files, index
// text, messages and the non-fetch steps must match. The beside log's fetch codes must equal the
// in-turn ones, plus one code past the last when earlyFetch is set.
TEST(PictureWritingTest, WritingBesideTheNextFetchChangesNothingButOneEarlyFetch) {
    const struct {
        const char* name;
        std::function<void(SaveAllRig&)> arrange;
        SaveAllOutcome outcome;
        // Writing beside: the run ended while the next picture had already been fetched.
        bool earlyFetch;
    } cases[] = {
        {"a gap, switches read per picture",
         [](SaveAllRig& rig) {
             rig.services.camera.pictures = 4;
             rig.services.camera.failingFetches = {1};
             rig.view.reportsCameraFaults = true;
             rig.view.tone = true;
             // The counter lives in the mutable lambda, so the second events tick turns sxga on
             // and the pictures after it are enlarged, showing that beside writing still reads
             // switches per picture.
             rig.view.onEvents = [&rig, events = 0]() mutable {
                 if (++events == 2) rig.view.sxga = true;
             };
         },
         SaveAllOutcome::Finished, false},
        {"beyond the last fetch code",
         [](SaveAllRig& rig) {
             // More pictures than the fetch range saves (130 yield 127 in the save-all tests), so
             // the run goes to its last fetch code with no extra fetch beside it.
             rig.services.camera.pictures = 129;
             rig.view.jpeg = false;
         },
         SaveAllOutcome::Finished, false},
        {"camera lost",
         [](SaveAllRig& rig) {
             rig.services.camera.pictures = 4;
             // The camera falls silent part-way; with faults reported both runs end CameraLost
             // with the same fetches.
             rig.services.camera.silentFrom = 2;
             rig.view.reportsCameraFaults = true;
         },
         SaveAllOutcome::CameraLost, false},
        {"unreadable temporary file",
         [](SaveAllRig& rig) {
             rig.services.camera.pictures = 3;
             // The second fetch's temporary file cannot be read, so both runs end TempLoadFailed,
             // and the beside log holds one fetch more.
             rig.services.camera.unreadableFetches = {1};
         },
         SaveAllOutcome::TempLoadFailed, true},
        {"temporary file cannot be opened",
         [](SaveAllRig& rig) {
             rig.services.camera.pictures = 3;
             rig.services.camera.failingFetches = {0};
             // Here the run ends TempLoadFailed with no extra fetch in the beside log, unlike the
             // unreadable case above.
             rig.services.tempReadable = false;
         },
         SaveAllOutcome::TempLoadFailed, false},
        {"write fails",
         [](SaveAllRig& rig) {
             rig.services.camera.pictures = 4;
             // The second picture's write fails after the third has been fetched beside it, hence
             // the one extra fetch code.
             rig.services.unwritable = {Folder + "TORV002.jpg"};
         },
         SaveAllOutcome::WriteFailed, true},
        {"stopped",
         [](SaveAllRig& rig) {
             rig.services.camera.pictures = 5;
             // A stop is asked at every events tick; the run stops after the first picture, while
             // the beside run has already fetched the next one.
             rig.view.onEvents = [&rig] { rig.view.stopRequested = true; };
         },
         SaveAllOutcome::Stopped, true},
        {"only new",
         [](SaveAllRig& rig) {
             rig.selection = PictureSelection::OnlyNew;
             rig.services.camera.pictures = 4;
             // The index starts with the digests of pictures 0 and 2; alreadySaved and the
             // rewritten index text are compared across both modes.
             rig.services.textFiles[Index] = FormatSavedPictureJournal(
                 {DigestOf(CameraPicture(0)), DigestOf(CameraPicture(2))});
         },
         SaveAllOutcome::Finished, false},
        {"index cannot be written",
         [](SaveAllRig& rig) {
             rig.selection = PictureSelection::OnlyNew;
             rig.services.camera.pictures = 3;
             rig.services.unwritable = {Index};
         },
         SaveAllOutcome::WriteFailed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two independent rigs that differ only in writing; the in-turn run is the reference.
        SaveAllRig inTurn, beside;
        beside.writing = PictureWriting::BesideNextFetch;
        c.arrange(inTurn);
        c.arrange(beside);
        const SaveAllResult expected = inTurn.Run();
        const SaveAllResult result = beside.Run();

        // The outcome is also pinned against the table, so two runs that fail the same wrong way
        // are still caught.
        EXPECT_EQ(expected.outcome, c.outcome);
        EXPECT_EQ(result.outcome, expected.outcome);
        EXPECT_EQ(result.folder, expected.folder);
        EXPECT_EQ(result.count, expected.count);
        EXPECT_EQ(result.saved, expected.saved);
        EXPECT_EQ(result.alreadySaved, expected.alreadySaved);
        EXPECT_TRUE(beside.services.files == inTurn.services.files);
        EXPECT_EQ(beside.services.textFiles, inTurn.services.textFiles);
        EXPECT_EQ(beside.view.messages, inTurn.view.messages);
        EXPECT_EQ(WithoutFetches(beside.services.log), WithoutFetches(inTurn.services.log));
        std::vector<int> fetches = FetchCodes(inTurn.services.log);
        // Every case marked earlyFetch has at least one fetch in the in-turn log, which back()
        // needs.
        if (c.earlyFetch) fetches.push_back(fetches.back() + 1);
        EXPECT_EQ(FetchCodes(beside.services.log), fetches);
        // Even when writing beside, every camera call comes from the run's own thread.
        EXPECT_EQ(beside.services.camera.callers, std::set{std::this_thread::get_id()});
        ExpectIdle(beside);
    }
}

// Passing nullptr as the new set only reads the calling thread's mask, leaving it unchanged.
bool InterruptBlockedHere() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGINT) == 1;
}

// On a thread that takes no Ctrl-C, which stays the run's thread's to act on.
TEST(PictureWritingTest, APictureIsWrittenWhileTheNextIsFetched) {
    SaveAllRig rig;
    rig.writing = PictureWriting::BesideNextFetch;
    rig.services.camera.pictures = 2;
    const std::thread::id runThread = std::this_thread::get_id();
    bool fetchedMeanwhile = false;
    // Runs on the writer thread. While TORV001 is being written, it polls for up to about 5 s
    // (5000 × 1 ms) until fetch 12 appears, which can happen only if the run thread fetches during
    // the write.
    rig.services.onWrite = [&](const std::filesystem::path& file) {
        EXPECT_NE(std::this_thread::get_id(), runThread);
        EXPECT_TRUE(InterruptBlockedHere());
        if (file.filename() != "TORV001.jpg") return;
        for (int wait = 0; wait < 5000 && !fetchedMeanwhile; ++wait) {
            fetchedMeanwhile = FetchCodes(rig.services.LogCopy()).back() == 12;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    EXPECT_EQ(rig.Run().saved, 2);
    EXPECT_TRUE(fetchedMeanwhile);
    // After the run, the test thread still takes SIGINT, so the block applies to the writer thread
    // alone.
    EXPECT_FALSE(InterruptBlockedHere());
}

// In both modes an exception thrown by a write leaves Run, and the loaded library is released on
// the way out, so liveLibraries is back to 0.
TEST(PictureWritingTest, WhatAWriteThrowsReachesTheRunsCaller) {
    for (PictureWriting writing : {PictureWriting::InTurn, PictureWriting::BesideNextFetch}) {
        SaveAllRig rig;
        rig.writing = writing;
        rig.services.camera.pictures = 3;
        rig.services.onWrite = [](const std::filesystem::path&) {
            throw std::runtime_error("out of memory");
        };
        EXPECT_THROW(rig.Run(), std::runtime_error);
        EXPECT_EQ(rig.services.liveLibraries, 0);
    }
}

}  // namespace
}  // namespace torv::testing

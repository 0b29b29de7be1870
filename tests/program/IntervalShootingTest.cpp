/*
 * Tests for IntervalShooting, each run against a fresh IntervalRig whose fakes write every call
 * into one shared log. A test starts the run with StartStop and then calls Step itself instead of
 * waiting for a timer. It then checks the log's order, the saved files, the messages and statuses
 * shown, and a snapshot of the view's controls. Table-driven cases cover file naming, the
 * 127-picture limit, every way a run stops, failures, steps that cannot prove or fetch their own
 * shot, and a step started inside another step.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeJob.h"
#include "JobTexts.h"
#include "Vindel.h"

namespace torv::testing {
namespace {

// The file a step saves at the fakes' default clock (2026-03-04 05:06:07, millisecond 8) with the
// view's defaults "/pics" and JPEG. The millisecond is padded to three digits, so 8 becomes "008".
const std::string File = "/pics/2026年03月04日05時06分07秒008.jpg";

// A snapshot of the view's controls plus the number of camera libraries still loaded, so one
// EXPECT_EQ compares a whole state through the defaulted operator==.
struct State {
    bool timer, inputs, shooting;
    std::string startCaption, caption;
    uint32_t colour;
    int libraries;
    bool operator==(const State&) const = default;
};
// These are FakeIntervalView's starting values, so a stopped run must restore the start caption,
// the "torvtool" caption, colour 0 and enabled inputs. A library count of 0 means each loaded
// library was released.
const State Idle{false, true, false, "撮影開始", "torvtool", 0, 0};
// Libraries is 0 here as well: between steps a running run keeps no library loaded.
const State Running{true, false, false, "撮影終了", "撮影中", 0xC0C0C0, 0};

// The field order must match State's declaration, since the values are brace-initialised in that
// order.
State Observe(const IntervalRig& rig) {
    return {rig.view.timerEnabled,     rig.view.inputsEnabled, rig.view.shootingOpen,
            rig.view.startCaption,     rig.view.caption,       rig.view.fontColour,
            rig.services.liveLibraries};
}

// Exact match on a whole entry; a prefix does not count.
bool Logged(const Log& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// The interval is taken from the view's seconds at each StartStop call, stopping included: 6800 s
// gives 6,800,000 ms, and 10 s given before the stop gives 10,000 ms.
TEST(IntervalShootingTest, StartAndStopSwitchControlsCaptionsAndTimer) {
    IntervalRig rig;
    rig.view.seconds = 6800;
    rig.run.StartStop();
    EXPECT_EQ(Observe(rig), Running);
    EXPECT_EQ(rig.view.interval, std::chrono::milliseconds(6'800'000));
    rig.view.seconds = 10;
    rig.run.StartStop();
    EXPECT_EQ(Observe(rig), Idle);
    EXPECT_EQ(rig.view.interval, std::chrono::milliseconds(10'000));
}

TEST(IntervalShootingTest, StepRunsInOrderOnAnEmptyCamera) {
    IntervalRig rig;
    rig.run.StartStop();
    EXPECT_EQ(rig.run.Step(), StepOutcome::Saved);
    // The hand-over is held from before the count: no other shot or fetch of ours comes
    // between; the count after the shot proves the picture fetched is the step's own.
    const Log expected = {"mkdir /pics/",
                          "load library",
                          "hold hand-over",
                          "send 1",
                          "shooting open",
                          "label 撮影中:1",
                          "events",
                          "send 2",
                          "label 取り込み中:1",
                          "events",
                          "send 1",
                          "send 11",
                          "load temp",
                          "release hand-over",
                          "label 保存中:1",
                          "show picture",
                          "events",
                          "write " + File + " q90",
                          "release library",
                          "sleep 1000",
                          "shooting close"};
    // The whole log is compared, so any reordering, missing call or extra call fails the test.
    EXPECT_EQ(rig.services.log, expected);
    // The fake's picture 0, the first picture the camera holds, is the one saved.
    EXPECT_EQ(rig.services.files[File].picture, CameraPicture(0));
    EXPECT_EQ(Observe(rig), Running);
}

TEST(IntervalShootingTest, FileNamesCarryTheWholeYearAndThreeDigitMilliseconds) {
    struct Case {
        LocalTime time;
        std::string directory;
        bool jpeg;
        std::string file;
    } cases[] = {
        {{2002, 5, 17, 14, 3, 7, 123}, "/d", true, "/d/2002年05月17日14時03分07秒123.jpg"},
        {{2026, 12, 1, 0, 0, 0, 5}, "/d/", false, "/d//2026年12月01日00時00分00秒005.bmp"},
    };
    // Each case gets its own rig. With "/d/" a separator is still appended, giving "/d//", so the
    // directory is used exactly as entered.
    for (const Case& c : cases) {
        IntervalRig rig;
        rig.services.time = c.time;
        rig.view.directory = c.directory;
        rig.view.jpeg = c.jpeg;
        rig.run.StartStop();
        rig.run.Step();
        // One step saves exactly one file.
        ASSERT_EQ(rig.services.files.size(), 1u);
        EXPECT_EQ(rig.services.files.begin()->first, c.file);
        EXPECT_EQ(rig.services.files.begin()->second.jpeg, c.jpeg);
        // The shot's moment goes into its JPEG as the name's.
        if (c.jpeg) {
            EXPECT_EQ(rig.services.files.begin()->second.metadata, PictureMetadata(c.time));
        }
    }
}

TEST(IntervalShootingTest, StopsByThe127RuleAfterSaving127MinusKPictures) {
    struct Case {
        int already, saved, steps;
    } cases[] = {{0, 127, 128}, {125, 2, 3}, {126, 1, 2}, {127, 0, 1}, {200, 0, 1}};
    for (const Case& c : cases) {
        IntervalRig rig;
        rig.services.camera.pictures = c.already;
        rig.run.StartStop();
        int steps = 0;
        int saved = 0;
        // The cap of 300 steps ends the loop even if the run never turns its timer off.
        while (rig.view.timerEnabled && steps < 300) {
            rig.services.time.millisecond = steps;  // distinct names, as real steps are apart
            saved += rig.run.Step() == StepOutcome::Saved;
            ++steps;
        }
        EXPECT_EQ(saved, c.saved) << c.already;
        EXPECT_EQ(rig.services.files.size(), static_cast<size_t>(c.saved));
        EXPECT_EQ(steps, c.steps) << c.already;
        // The last step takes no picture that no fetch code could reach.
        EXPECT_EQ(rig.services.camera.pictures, std::max(c.already, 127)) << c.already;
        EXPECT_EQ(rig.view.messages,
                  std::vector<std::string>{"撮影枚数が127枚を超えました。撮影を終了します"});
        EXPECT_EQ(Observe(rig), Idle);
    }
}

TEST(IntervalShootingTest, EveryWayOfStoppingLeavesTheSameIdleState) {
    struct Case {
        const char* name;
        void (*act)(IntervalRig&);
    } cases[] = {
        {"click", [](IntervalRig& r) { r.run.StartStop(); }},
        {"close", [](IntervalRig& r) { r.run.Stop(); }},
        {"click during a step",
         [](IntervalRig& r) {
             // onEvents runs while the step processes events, so the click lands in the middle of
             // the step. The step still finishes with Saved, and the run is idle afterwards.
             r.view.onEvents = [&r] {
                 r.run.StartStop();
                 // Cleared so that the step's later event calls do not click again and restart the
                 // run.
                 r.view.onEvents = nullptr;
             };
             EXPECT_EQ(r.run.Step(), StepOutcome::Saved);
         }},
        {"no library",
         [](IntervalRig& r) {
             r.services.libraryAvailable = false;
             EXPECT_EQ(r.run.Step(), StepOutcome::LibraryUnavailable);
             EXPECT_TRUE(r.view.messages.empty());
             EXPECT_EQ(r.view.statuses,
                       std::vector<std::string>{"libVindel.soのロードに失敗しました"});
         }},
        {"127 rule",
         [](IntervalRig& r) {
             r.services.camera.pictures = 127;
             EXPECT_EQ(r.run.Step(), StepOutcome::LimitReached);
         }},
        {"click, then the 127 rule in the same step",
         [](IntervalRig& r) {
             // Stopped by the click and over the limit in the same step: the outcome reported is
             // LimitReached.
             r.services.camera.pictures = 130;
             r.view.onEvents = [&r] {
                 r.run.StartStop();
                 r.view.onEvents = nullptr;
             };
             EXPECT_EQ(r.run.Step(), StepOutcome::LimitReached);
         }},
        {"close, then a write failure in the same step",
         [](IntervalRig& r) {
             // Stop is called at every event point, yet the write failure that follows is still
             // reported as WriteFailed.
             r.view.onEvents = [&r] { r.run.Stop(); };
             r.services.unwritable = {File};
             EXPECT_EQ(r.run.Step(), StepOutcome::WriteFailed);
         }},
        {"stop while waiting for the hand-over",
         [](IntervalRig& r) {
             // The hand-over wait ends in Stopped, so the step reaches no write and no file
             // exists.
             r.services.handOverOutcome = HandOver::Stopped;
             EXPECT_EQ(r.run.Step(), StepOutcome::Stopped);
             EXPECT_TRUE(r.services.files.empty());
         }},
    };
    for (const Case& c : cases) {
        IntervalRig rig;
        rig.run.StartStop();
        c.act(rig);
        EXPECT_EQ(Observe(rig), Idle) << c.name;
    }
}

TEST(IntervalShootingTest, FailuresStopTheRunWithAMessageNamingThePath) {
    struct Case {
        void (*arrange)(FakeServices&);
        StepOutcome outcome;
        std::string message;
    } cases[] = {
        {[](FakeServices& s) { s.folderCreatable = false; }, StepOutcome::FolderFailed,
         "フォルダを作成できませんでした: /pics/"},
        {[](FakeServices& s) { s.tempReadable = false; }, StepOutcome::TempLoadFailed,
         "一時ファイルを読み込めませんでした: /run/torv/chtemp.bmp"},
        {[](FakeServices& s) { s.unwritable = {File}; }, StepOutcome::WriteFailed,
         "画像ファイルを保存できませんでした: " + File},
        {[](FakeServices& s) { s.handOverOutcome = HandOver::Failed; }, StepOutcome::HandOverFailed,
         "the hand-over is kept"},
    };
    // Every failure leaves exactly one message naming the path or cause, returns the view to Idle
    // and saves no file.
    for (const Case& c : cases) {
        IntervalRig rig;
        c.arrange(rig.services);
        rig.run.StartStop();
        EXPECT_EQ(rig.run.Step(), c.outcome);
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(Observe(rig), Idle);
        EXPECT_TRUE(rig.services.files.empty());
    }
}

// What a step that saves nothing does next: a camera gone, or a shot another program's
// shot came beside, leaves the run going with a word; the step's own shot stranded in
// the camera ends it, as more shots could not be fetched either.
TEST(IntervalShootingTest, AStepThatCannotProveOrFetchItsShotSavesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        void (*arrange)(FakeServices&);
        StepOutcome outcome;
        // Whether the run must still be going after the step (Running) or stopped (Idle).
        bool running;
        std::vector<std::string> statuses, messages;
    };
    const Case cases[] = {
        {"no camera",
         [](FakeServices& s) { s.camera.present = false; },
         StepOutcome::NothingFetched,
         true,
         {"カメラが見つかりません"},
         {}},
        {"the camera kept no picture",
         [](FakeServices& s) { s.camera.reportedCount = 0; },
         StepOutcome::NothingFetched,
         true,
         {"画像を取り込めませんでした"},
         {}},
        {"another program's shot came beside",
         [](FakeServices& s) {
             // Called before each answer, this adds one more picture for each take-picture
             // command. The count after the shot is then higher than the step's own shot alone
             // would make it, so the step cannot tell which picture is its own.
             s.camera.onSend = [&camera = s.camera](int32_t code) {
                 if (code == vindel::CodeTakePicture) ++camera.pictures;
             };
         },
         StepOutcome::NotOwnShot,
         true,
         {"この撮影の間に別のプログラムも撮影したため、どちらの画像か分からず保存しませんでした"},
         {}},
        {"its own shot could not be fetched",
         [](FakeServices& s) { s.camera.failingFetches = {0}; },
         StepOutcome::FetchFailed,
         false,
         {},
         {"画像を取り込めませんでした"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalRig rig;
        c.arrange(rig.services);
        rig.run.StartStop();
        EXPECT_EQ(rig.run.Step(), c.outcome);
        EXPECT_TRUE(rig.services.files.empty());
        EXPECT_FALSE(Logged(rig.services.log, "send 12"));  // never a later picture
        EXPECT_EQ(Observe(rig), c.running ? Running : Idle);
        EXPECT_EQ(rig.view.statuses, c.statuses);
        EXPECT_EQ(rig.view.messages, c.messages);
    }
}

// A Step entered while another Step is processing events returns Overlapping and saves nothing.
// Only the outer step's file exists.
TEST(IntervalShootingTest, AnExpiryDuringAStepIsSkipped) {
    IntervalRig rig;
    rig.run.StartStop();
    std::optional<StepOutcome> nested;
    rig.view.onEvents = [&] {
        // Entered only on the first event call, so exactly one nested step is tried.
        if (!nested) nested = rig.run.Step();
    };
    EXPECT_EQ(rig.run.Step(), StepOutcome::Saved);
    EXPECT_EQ(nested, StepOutcome::Overlapping);
    EXPECT_EQ(rig.services.files.size(), 1u);
}

}  // namespace
}  // namespace torv::testing

// torv runs against a real torv-camera in a hostile world: two runs at once, a camera
// that dies or freezes in the middle, a failed count, a full file system.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "CameraLibrary.h"
#include "CameraPictures.h"
#include "FakeJob.h"
#include "FileLock.h"
#include "ImageFile.h"
#include "StoppedLockHolder.h"
#include "SystemServices.h"
#include "TestFiles.h"
#include "TorvRun.h"

namespace torv::testing {
namespace {

using Clock = std::chrono::steady_clock;

class HostileRunsTest : public ::testing::Test {
  protected:
    EmulatorProcess camera;
    std::filesystem::path output = camera.RuntimeDir() / "output";
    std::filesystem::path logs = camera.RuntimeDir();

    std::unique_ptr<TorvRun> SaveAll(const std::string& name) {
        return std::make_unique<TorvRun>(logs, name,
                                         std::vector<std::string>{"save-all", "--bmp", output});
    }
};

TEST_F(HostileRunsTest, TwoSaveAllRunsAtOnceEachSaveEveryPictureRightInTheirOwnFolder) {
    ASSERT_TRUE(camera.Start());
    TakePictures(24);
    const std::unique_ptr<TorvRun> first = SaveAll("first");
    const std::unique_ptr<TorvRun> second = SaveAll("second");
    EXPECT_EQ(first->Wait(), 0) << first->Errors();
    EXPECT_EQ(second->Wait(), 0) << second->Errors();

    const std::vector<Picture> stored = DecodedStore(camera);
    const std::vector<std::filesystem::path> folders = Folders(output);
    ASSERT_EQ(folders.size(), 2u);  // started within one second: the later run waited
    for (const std::filesystem::path& folder : folders) {
        EXPECT_EQ(FilesIn(folder).size(), 24u) << folder;
        ExpectSavedAsStored(folder, stored);
    }
}

// Steps are driven directly instead of waiting out the interval, and need not pause.
class NoPauseServices : public SystemServices {
  public:
    void Sleep(std::chrono::milliseconds) override {}
};

TEST_F(HostileRunsTest, IntervalShotsBesideASaveAllRunKeepEveryPictureRight) {
    ASSERT_TRUE(camera.Start());
    TakePictures(24);
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    ASSERT_TRUE(saveAll->WaitForSaved(1)) << saveAll->Errors();  // it has counted 24

    NoPauseServices services;
    Log log;
    FakeIntervalView view(log);
    view.directory = (camera.RuntimeDir() / "shots").string();
    view.jpeg = false;
    IntervalShooting run(services, view);
    run.StartStop();
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(run.Step(), StepOutcome::Saved);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct file names
    }
    EXPECT_EQ(saveAll->Wait(), 0) << saveAll->Errors();

    const std::vector<Picture> stored = DecodedStore(camera);
    ASSERT_EQ(stored.size(), 29u);
    const std::vector<std::filesystem::path> folders = Folders(output);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(FilesIn(folders[0]).size(), 24u);
    ExpectSavedAsStored(folders[0], stored);
    const std::vector<std::filesystem::path> shots = FilesIn(view.directory);
    ASSERT_EQ(shots.size(), 5u);
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_TRUE(ReadImage(shots[i]) == stored[24 + i]) << shots[i];
}

TEST_F(HostileRunsTest, ACameraThatDiesEndsTheRunWithWhatWasSavedIntact) {
    ASSERT_TRUE(camera.Start());
    TakePictures(40);
    const std::vector<Picture> stored = DecodedStore(camera);
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    ASSERT_TRUE(saveAll->WaitForSaved(3)) << saveAll->Errors();
    camera.Kill();
    EXPECT_EQ(saveAll->Wait(), 7) << saveAll->Errors();
    EXPECT_NE(saveAll->Errors().find("The camera stopped answering"), std::string::npos);
    EXPECT_NE(saveAll->Errors().find("of 40 pictures could not be fetched"), std::string::npos)
        << saveAll->Errors();
    const std::vector<std::filesystem::path> folders = Folders(output);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_GE(FilesIn(folders[0]).size(), 3u);
    EXPECT_LT(FilesIn(folders[0]).size(), 40u);
    ExpectSavedAsStored(folders[0], stored);
}

// A second camera attached beside the first holds other pictures under the same
// numbers: the run must never take them for the lost camera's.
TEST_F(HostileRunsTest, ARunKeepsToItsCameraWhenASecondOneStaysAttached) {
    ASSERT_TRUE(camera.Start());
    TakePictures(40);
    const std::vector<Picture> stored = DecodedStore(camera);
    const std::vector<std::filesystem::path> files = FilesIn(camera.StoreDir());
    const std::filesystem::path otherStore = camera.RuntimeDir() / "other-store";
    std::filesystem::create_directory(otherStore);
    for (size_t i = 0; i < files.size(); ++i)  // the same pictures in the opposite order
        std::filesystem::copy_file(files[i], otherStore / files[files.size() - 1 - i].filename());
    ASSERT_TRUE(camera.Start({"--name", "camera1", "--store", otherStore.string()}));

    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    ASSERT_TRUE(saveAll->WaitForSaved(3)) << saveAll->Errors();
    camera.KillFirst();
    EXPECT_EQ(saveAll->Wait(), 7) << saveAll->Errors();
    EXPECT_NE(saveAll->Errors().find("of 40 pictures could not be fetched"), std::string::npos)
        << saveAll->Errors();
    const std::vector<std::filesystem::path> folders = Folders(output);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_LT(FilesIn(folders[0]).size(), 40u);
    ExpectSavedAsStored(folders[0], stored);
}

TEST_F(HostileRunsTest, AnIntervalRunEndsWhenTheCameraStopsAnswering) {
    ASSERT_TRUE(camera.Start());
    TorvRun interval(logs, "interval",
                     {"interval", "--bmp", "--every", "10", (logs / "shots").string()});
    for (int wait = 0; wait < 200 && interval.Errors().find("Ctrl-C") == std::string::npos; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    camera.Kill();
    EXPECT_EQ(interval.Wait(), 7) << interval.Errors();
    EXPECT_NE(interval.Errors().find("The camera stopped answering"), std::string::npos);
}

// Each call to a frozen driver costs the library's full deadline: the run must end
// after one failed fetch and one failed presence check, not one deadline per picture.
TEST_F(HostileRunsTest, AFrozenCameraEndsTheRunAfterOneFetchAndOnePresenceCheck) {
    ASSERT_TRUE(camera.Start());
    TakePictures(60);
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    ASSERT_TRUE(saveAll->WaitForSaved(2)) << saveAll->Errors();
    camera.Signal(SIGSTOP);
    const Clock::time_point frozen = Clock::now();
    const int status = saveAll->Wait();
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - frozen);
    camera.Signal(SIGCONT);
    EXPECT_EQ(status, 7) << saveAll->Errors();
    EXPECT_NE(saveAll->Errors().find("The camera stopped answering"), std::string::npos);
    EXPECT_LT(waited.count(), 100) << "two deadlines, not one per remaining picture";
}

bool WaitForText(const TorvRun& run, const std::string& text) {
    for (int wait = 0; wait < 400; ++wait) {
        if (run.Errors().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// A stopped holder of the camera lock: a command waits a bounded time, says what it
// waits for after a second, names the holder when it gives up, and Ctrl-C ends its wait.
TEST_F(HostileRunsTest, AStoppedLockHolderIsNamedAndCtrlCEndsTheWait) {
    ASSERT_TRUE(camera.Start());
    TakePictures(3);
    const StoppedLockHolder holder(CameraLockName);
    TorvRun status(logs, "status", {"status"});
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    const std::string waiting = "waiting for the camera, in use by " + holder.Named();
    ASSERT_TRUE(WaitForText(*saveAll, "torv save-all: " + waiting)) << saveAll->Errors();
    kill(saveAll->Pid(), SIGINT);
    EXPECT_EQ(saveAll->Wait(), 130) << saveAll->Errors();
    EXPECT_FALSE(std::filesystem::exists(output));

    EXPECT_EQ(status.Wait(), 4) << status.Errors();
    EXPECT_NE(status.Errors().find("torv status: " + waiting), std::string::npos);
    EXPECT_NE(status.Errors().find("torv status: The camera is in use by " + holder.Named()),
              std::string::npos)
        << status.Errors();
}

// Without the hand-over lock another process's fetch could replace the picture.
TEST_F(HostileRunsTest, AnUnusableHandOverLockFailsTheFetchClearly) {
    ASSERT_TRUE(camera.Start());
    TakePictures(3);
    std::filesystem::create_directory(camera.RuntimeDir() / HandOverLockName);
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    EXPECT_EQ(saveAll->Wait(), 1) << saveAll->Errors();
    EXPECT_NE(saveAll->Errors().find((camera.RuntimeDir() / HandOverLockName).string() +
                                     " cannot be used: Is a directory"),
              std::string::npos)
        << saveAll->Errors();
    EXPECT_TRUE(saveAll->SavedFiles().empty());
}

// Two interval runs in two processes whose steps fall at the same moments: every step
// saves its own shot, so each picture taken is saved once.
TEST_F(HostileRunsTest, TwoIntervalRunsStepTogetherAndEachSavesItsOwnShots) {
    ASSERT_TRUE(camera.Start());
    constexpr int Steps = 6;
    std::vector<pid_t> runs;
    for (const char* name : {"shots-a", "shots-b"}) {
        const pid_t run = fork();
        ASSERT_GE(run, 0);
        if (run == 0) {
            NoPauseServices services;
            Log log;
            FakeIntervalView view(log);
            view.directory = (camera.RuntimeDir() / name).string();
            view.jpeg = false;
            IntervalShooting shooting(services, view);
            shooting.StartStop();
            bool saved = true;
            for (int step = 0; step < Steps; ++step) {
                saved = shooting.Step() == StepOutcome::Saved && saved;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct names
            }
            _exit(saved ? 0 : 1);
        }
        runs.push_back(run);
    }
    for (pid_t run : runs) {
        int status = 0;
        ASSERT_EQ(waitpid(run, &status, 0), run);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<Picture> stored = DecodedStore(camera);
    ASSERT_EQ(stored.size(), 2u * Steps);
    std::vector<Picture> saved;
    for (const char* name : {"shots-a", "shots-b"})
        for (const std::filesystem::path& file : FilesIn(camera.RuntimeDir() / name))
            saved.push_back(ReadImage(file).value());
    ASSERT_EQ(saved.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(std::count(saved.begin(), saved.end(), stored[i]), 1) << "picture " << i + 1;
}

// A runtime directory others may look into, or one swapped for another user's between
// two commands, is refused, and torv status and save-all say why.
TEST_F(HostileRunsTest, ARuntimeDirectoryOthersCouldUseIsRefusedWithTheReason) {
    ASSERT_TRUE(camera.Start());
    const std::filesystem::path runtime = camera.RuntimeDir();
    const std::string refused = "the runtime directory " + runtime.string() + " cannot be used: ";
    struct Case {
        const char* name;
        void (*arrange)(const std::filesystem::path& runtime);
        std::string reason;
    } cases[] = {
        {"readable by others", [](const auto& r) { chmod(r.c_str(), 0755); },
         "group or others have access to it (mode 0755, not 0700)"},
        {"another user's", [](const auto& r) { ASSERT_EQ(chown(r.c_str(), 65534, 65534), 0); },
         "it belongs to another user"},
    };
    for (const Case& c : cases) {
        if (c.reason == "it belongs to another user" && geteuid() != 0) continue;
        c.arrange(runtime);
        TorvRun status(logs, c.name, {"status"});
        EXPECT_EQ(status.Wait(), 4) << c.name;
        EXPECT_NE(status.Errors().find("torv status: " + refused + c.reason), std::string::npos)
            << status.Errors();
        const std::unique_ptr<TorvRun> saveAll = SaveAll(c.name);
        EXPECT_EQ(saveAll->Wait(), 4) << c.name;
        EXPECT_NE(saveAll->Errors().find("torv save-all: No camera found: " + refused + c.reason),
                  std::string::npos)
            << saveAll->Errors();
        ASSERT_EQ(chown(runtime.c_str(), geteuid(), getegid()), 0);
        ASSERT_EQ(chmod(runtime.c_str(), 0700), 0);
        TorvRun again(logs, "again", {"status"});
        EXPECT_EQ(again.Wait(), 0) << again.Errors();
    }
}

// torv takes back the dated folder of a run that saved nothing, and says so.
TEST_F(HostileRunsTest, ARunOfAnEmptyCameraLeavesNoDatedFolder) {
    ASSERT_TRUE(camera.Start());
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    EXPECT_EQ(saveAll->Wait(), 0);
    EXPECT_NE(saveAll->Errors().find("torv save-all: no picture saved, so no folder made"),
              std::string::npos)
        << saveAll->Errors();
    EXPECT_TRUE(Folders(output).empty());
}

TEST_F(HostileRunsTest, AFailedCountIsReportedAsSuchAndMakesNoFolder) {
    ASSERT_TRUE(camera.Start({"--fail-requests"}));
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    EXPECT_EQ(saveAll->Wait(), 7);
    EXPECT_NE(saveAll->Errors().find("The camera did not answer the picture count request"),
              std::string::npos)
        << saveAll->Errors();
    EXPECT_FALSE(std::filesystem::exists(output));
    TorvRun status(logs, "status", {"status"});
    EXPECT_EQ(status.Wait(), 7);
    EXPECT_NE(status.Errors().find("The camera did not answer the picture count request"),
              std::string::npos)
        << status.Errors();
}

// A file system with room for one BMP picture and a bit.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const std::filesystem::path& where) : where_(where) {
        std::filesystem::create_directories(where);
        mounted_ = geteuid() == 0 && mount("tmpfs", where.c_str(), "tmpfs", 0, "size=1200k") == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) umount(where_.c_str());
    }
    bool Mounted() const { return mounted_; }

  private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

TEST_F(HostileRunsTest, AFullFileSystemEndsTheRunNamingTheReason) {
    const SmallFileSystem full(output);
    if (!full.Mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    ASSERT_TRUE(camera.Start());
    TakePictures(3);
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    EXPECT_EQ(saveAll->Wait(), 5);
    EXPECT_NE(saveAll->Errors().find("The picture file could not be saved: "), std::string::npos);
    EXPECT_NE(saveAll->Errors().find("No space left on device"), std::string::npos)
        << saveAll->Errors();
    const std::vector<std::filesystem::path> folders = Folders(output);
    ASSERT_EQ(folders.size(), 1u);
    ExpectSavedAsStored(folders[0], DecodedStore(camera));
}

// Another program takes pictures through the library itself, between the commands of
// interval steps (before their shot or after it; the hand-over lock does not keep it
// out): such a step saves nothing, and every step that saves saves its own shot.
TEST_F(HostileRunsTest, IntervalStepsBesideAnotherProgramsShotsSaveOnlyTheirOwn) {
    ASSERT_TRUE(camera.Start());
    struct ShotsView : FakeIntervalView {
        using FakeIntervalView::FakeIntervalView;
        void SetShootingLabel(const std::string& text) override {
            label = text;
            step += text.starts_with("撮影中");
        }
        // Every third step: before its shot in steps 3, 9, after it in steps 6, 12.
        void ProcessEvents() override {
            const bool before = label.starts_with("撮影中") && step % 6 == 3;
            const bool after = label.starts_with("取り込み中") && step % 6 == 0;
            if (before || after) {
                const pid_t other = fork();
                if (other == 0) {
                    const std::unique_ptr<CameraLibrary> library = CameraLibrary::Load();
                    _exit(library && library->TakePicture() ? 0 : 1);
                }
                int status = 0;
                EXPECT_EQ(waitpid(other, &status, 0), other);
                EXPECT_EQ(status, 0) << "the other program's shot";
            }
        }
        void PictureSaved(int number, const std::filesystem::path& file) override {
            saved.emplace_back(number, file);
        }
        std::string label;
        int step = 0;
        std::vector<std::pair<int, std::filesystem::path>> saved;
    };
    NoPauseServices services;
    Log log;
    ShotsView view(log);
    view.directory = (camera.RuntimeDir() / "shots").string();
    view.jpeg = false;
    IntervalShooting run(services, view);
    run.StartStop();
    for (int step = 1; step <= 12; ++step) {
        EXPECT_EQ(run.Step(), step % 3 == 0 ? StepOutcome::NotOwnShot : StepOutcome::Saved) << step;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct file names
    }

    const std::vector<Picture> stored = DecodedStore(camera);
    ASSERT_EQ(stored.size(), 16u);  // 12 steps' shots and 4 of the other program's
    ASSERT_EQ(view.saved.size(), 8u);
    for (const auto& [number, file] : view.saved)
        EXPECT_TRUE(ReadImage(file) == stored[number - 1]) << file;
    EXPECT_EQ(FilesIn(view.directory).size(), 8u);
}

// No room in the runtime directory for the hand-over: the run ends at once with the
// reason, instead of going through the camera fetching nothing.
TEST_F(HostileRunsTest, AFullRuntimeDirectoryEndsTheRunWithTheReason) {
    ASSERT_TRUE(camera.Start());
    TakePictures(5);
    camera.Stop();
    const std::filesystem::path store = logs / "kept-store";
    std::filesystem::copy(camera.StoreDir(), store);
    const SmallFileSystem full(camera.RuntimeDir() / "full");
    if (!full.Mounted()) GTEST_SKIP() << "needs root to mount a small tmpfs";
    std::filesystem::path runtime = camera.RuntimeDir() / "full";
    chmod(runtime.c_str(), 0700);
    // Filled to the last 100 KB: locks and sockets fit, a picture does not.
    WriteBytes(runtime / "filler", std::vector<uint8_t>(1100 << 10));
    setenv("TORV_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(camera.Start({"--store", store.string()}));
    const std::unique_ptr<TorvRun> saveAll = SaveAll("save-all");
    EXPECT_EQ(saveAll->Wait(), 1) << saveAll->Errors();
    EXPECT_NE(saveAll->Errors().find("chtemp.bmp: cannot write: No space left on device"),
              std::string::npos)
        << saveAll->Errors();
    EXPECT_EQ(saveAll->Errors().find("could not be fetched"), std::string::npos);
    camera.Stop();  // its socket out of the small file system before it goes
}

}  // namespace
}  // namespace torv::testing

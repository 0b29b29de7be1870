// In-memory stand-ins for the camera, the system and the dialogs, recording what a
// camera job does to them in one log so tests can check order as well as effect.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "IntervalShooting.h"
#include "SaveAll.h"

namespace torv::testing {

using Log = std::vector<std::string>;

// The folder of a run at the fakes' clock, under the view's directory.
inline const std::string Folder = "/pics/torv画像2026年03月04日05時06分07秒/";

// A small picture whose bytes tell which camera picture it came from.
Picture CameraPicture(int index);

struct FakeCamera {
    bool present = true;
    int pictures = 0;
    std::optional<int> reportedCount;          // overrides the count answer when set
    std::set<int> failingFetches;              // picture indexes whose fetch answers 0
    std::set<int> unreadableFetches;           // answered 1, but they leave no readable file
    std::map<int, int> copies;                 // picture index -> the index whose picture it holds
    std::optional<int> silentFrom;             // from this picture index on, the camera is gone
    std::set<std::thread::id> callers;         // the threads that called the library
    std::function<void(int32_t code)> onSend;  // before each answer, on the caller's thread
    std::optional<Picture>* tempFile = nullptr;
    Log* log = nullptr;
    std::mutex* logMutex = nullptr;

    int32_t Answer(int32_t code);
};

struct SavedFile {
    Picture picture;
    bool jpeg = false;
    int quality = 0;
    JpegMetadata metadata;
    bool operator==(const SavedFile&) const = default;
};

class FakeServices : public JobServices {
  public:
    FakeCamera camera;
    std::optional<Picture> tempFile;
    bool libraryAvailable = true;
    bool folderCreatable = true;
    bool tempReadable = true;
    std::set<std::filesystem::path> unwritable;
    LocalTime time{2026, 3, 4, 5, 6, 7, 8};
    std::set<std::filesystem::path> directories;
    std::map<std::filesystem::path, SavedFile> files;
    std::map<std::filesystem::path, std::string> textFiles;  // OpenLockedFile, ReplaceFile
    std::set<std::filesystem::path> unreadable;              // refused by OpenLockedFile
    std::set<std::filesystem::path> lockedElsewhere;         // the wait for them is stopped
    int liveLibraries = 0;
    bool handOverHeld = false;
    HandOver handOverOutcome = HandOver::Held;               // what a hold ends with
    std::function<void(std::chrono::milliseconds)> onSleep;  // e.g. to move the clock on
    std::function<void(const std::filesystem::path&)> onWrite;
    // Picture files may be written on a thread of their own while the run's thread goes
    // on: each entry is added under the lock.
    Log log;
    std::mutex logMutex;
    void Record(const std::string& entry);
    Log LogCopy();

    FakeServices();
    FakeServices(const FakeServices&) = delete;
    FakeServices& operator=(const FakeServices&) = delete;
    std::unique_ptr<CameraPort> LoadCameraLibrary() override;
    LocalTime Now() override { return time; }
    // A clock of the test's own for the pace of a run; it stands still unless moved.
    std::chrono::steady_clock::time_point steadyTime{};
    std::chrono::steady_clock::time_point SteadyNow() override { return steadyTime; }
    bool CreateDirectories(const std::filesystem::path& directory) override;
    NewFolder CreateNewDirectory(const std::filesystem::path& directory) override;
    bool RemoveEmptyDirectory(const std::filesystem::path& directory) override;
    HandOver HoldHandOver(std::string* problem) override;
    void ReleaseHandOver() override;
    std::unique_ptr<TempBitmap> OpenTempBitmap(std::filesystem::path* path) override;
    bool WriteBmp(const Picture& picture, const std::filesystem::path& file) override;
    bool WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality,
                   const JpegMetadata& metadata) override;
    void Sleep(std::chrono::milliseconds duration) override;
    LockedFileOpening OpenLockedFile(const std::filesystem::path& file) override;
    bool ReplaceFile(const std::filesystem::path& file, const std::string& contents,
                     std::string* error) override;
};

class FakeSaveAllView : public SaveAllView {
  public:
    explicit FakeSaveAllView(Log& log) : log_(log) {}
    std::string directory = "/pics";
    bool jpeg = true;
    int quality = 90;
    bool tone = false, saturation = false, sxga = false;
    bool inputsEnabled = true;
    bool progressOpen = false;
    bool stopRequested = false;
    std::vector<std::string> messages;
    std::function<void()> onEvents;  // what the user does while events are processed

    void ShowMessage(const std::string& text) override;
    void OpenProgress() override;
    void SetProgressLabel(const std::string& text) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void CloseProgress() override;
    void SetInputsEnabled(bool enabled) override;
    std::string Directory() override { return directory; }
    bool JpegChosen() override { return jpeg; }
    int Quality() override { return quality; }
    bool ToneCorrectionChosen() override { return tone; }
    bool SaturationChosen() override { return saturation; }
    bool PseudoSxgaChosen() override { return sxga; }
    void ProcessEvents() override;
    void ShowPreview(const Picture& picture, const std::filesystem::path& file) override;
    bool StopRequested() override { return stopRequested; }
    bool reportsCameraFaults = false;
    bool ReportsCameraFaults() override { return reportsCameraFaults; }
    bool keepsEmptyFolder = true;
    bool KeepsEmptyFolder() override { return keepsEmptyFolder; }

  private:
    Log& log_;
};

class FakeIntervalView : public IntervalView {
  public:
    explicit FakeIntervalView(Log& log) : log_(log) {}
    bool timerEnabled = false;
    std::chrono::milliseconds interval{0};
    bool inputsEnabled = true;
    std::string startCaption = "撮影開始", caption = "torvtool";
    uint32_t fontColour = 0;
    std::string directory = "/pics";
    bool jpeg = true;
    int quality = 90;
    int seconds = 20;
    bool shootingOpen = false;
    std::vector<std::string> messages;
    std::vector<std::string> statuses;
    std::function<void()> onEvents;

    bool TimerEnabled() override { return timerEnabled; }
    void SetTimerEnabled(bool enabled) override { timerEnabled = enabled; }
    void SetTimerInterval(std::chrono::milliseconds value) override { interval = value; }
    void SetInputsEnabled(bool enabled) override { inputsEnabled = enabled; }
    void SetStartCaption(const std::string& text) override { startCaption = text; }
    void SetCaption(const std::string& text) override { caption = text; }
    void SetFontColour(uint32_t rgb) override { fontColour = rgb; }
    std::string Directory() override { return directory; }
    bool JpegChosen() override { return jpeg; }
    int Quality() override { return quality; }
    int IntervalSeconds() override { return seconds; }
    void OpenShootingWindow() override;
    void SetShootingLabel(const std::string& text) override;
    void ShowShootingPicture(const Picture& picture) override;
    void CloseShootingWindow() override;
    void ProcessEvents() override;
    void ShowMessage(const std::string& text) override;
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }

  private:
    Log& log_;
};

// One camera job's world, built fresh for each case of a table.
struct SaveAllRig {
    FakeServices services;
    FakeSaveAllView view{services.log};
    PictureSelection selection = PictureSelection::All;
    PictureWriting writing = PictureWriting::InTurn;
    SaveAllResult Run() { return RunSaveAll(services, view, selection, writing); }
};

// Inputs enabled, library released, progress window closed.
void ExpectIdle(const SaveAllRig& rig);

struct IntervalRig {
    FakeServices services;
    FakeIntervalView view{services.log};
    IntervalShooting run{services, view};
};

}  // namespace torv::testing

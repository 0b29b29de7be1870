/*
 * Test doubles for the torv jobs: a scripted camera that answers Vindel codes, services that
 * record each call in one ordered log and keep written pictures and text in maps, and views that
 * log what a job shows. The FakeServices constructor points its camera at the services' own temp
 * picture, log and mutex, so port sends and service calls interleave in a single log. Camera
 * answers take the log mutex and note the calling thread, since a job may send from more than one
 * thread. Sets and flags such as unwritable, unreadable, lockedElsewhere, failingFetches and
 * folderCreatable choose which calls fail.
 */
#include "FakeJob.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace torv::testing {

// The byte pattern depends on the index, so pictures of different indices differ; index 1 gives
// bytes 7, 12, 17 and so on, wrapping modulo 256 through the cast.
Picture CameraPicture(int index) {
    Picture picture(8, 6);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = static_cast<uint8_t>(index * 7 + i * 5);
    return picture;
}

int32_t FakeCamera::Answer(int32_t code) {
    // The hook runs before the lock is taken.
    if (onSend) onSend(code);
    const std::lock_guard lock(*logMutex);
    log->push_back("send " + std::to_string(code));
    callers.insert(std::this_thread::get_id());
    // For fetch codes this is the picture's position; once any code's index reaches silentFrom the
    // camera goes absent, and nothing in this method brings it back.
    const int index = code - vindel::CodeFirstFetch;
    if (silentFrom && index >= *silentFrom) present = false;
    if (code == vindel::CodeIsPresent) return present ? 1 : 0;
    // An absent camera reports a count of -1 and answers 0 to everything else.
    if (!present) return code == vindel::CodePictureCount ? -1 : 0;
    // reportedCount lets a test report a count that differs from the pictures taken.
    if (code == vindel::CodePictureCount) return reportedCount.value_or(pictures);
    if (code == vindel::CodeTakePicture) {
        ++pictures;
        return 1;
    }
    // A fetch fails for codes outside the fetch range, for pictures not yet taken, or for indices
    // in failingFetches.
    if (code < vindel::CodeFirstFetch || code > vindel::CodeLastFetch || index >= pictures ||
        failingFetches.count(index))
        return 0;
    // copies makes a fetch return another index's picture, e.g. copies[2] = 0 yields the same
    // bytes as picture 0; an unreadable fetch leaves an empty picture that FakeTempBitmap refuses.
    const auto copy = copies.find(index);
    *tempFile = unreadableFetches.count(index)
                    ? Picture()
                    : CameraPicture(copy != copies.end() ? copy->second : index);
    return 1;
}

namespace {

class FakePort : public CameraPort {
  public:
    // live_ counts ports not yet destroyed, which ExpectIdle requires to be zero once a job ends.
    FakePort(FakeCamera& camera, int& live) : camera_(camera), live_(live) { ++live_; }
    ~FakePort() override {
        --live_;
        const std::lock_guard lock(*camera_.logMutex);
        camera_.log->push_back("release library");
    }
    int32_t Send(int32_t code) const override { return camera_.Answer(code); }

  private:
    FakeCamera& camera_;
    int& live_;
};

}  // namespace

FakeServices::FakeServices() {
    camera.tempFile = &tempFile;
    camera.log = &log;
    camera.logMutex = &logMutex;
}

void FakeServices::Record(const std::string& entry) {
    const std::lock_guard lock(logMutex);
    log.push_back(entry);
}

Log FakeServices::LogCopy() {
    const std::lock_guard lock(logMutex);
    return log;
}

std::unique_ptr<CameraPort> FakeServices::LoadCameraLibrary() {
    Record("load library");
    if (!libraryAvailable) return nullptr;
    return std::make_unique<FakePort>(camera, liveLibraries);
}

bool FakeServices::CreateDirectories(const std::filesystem::path& directory) {
    Record("mkdir " + directory.string());
    // A folder is recorded only when creation succeeds.
    if (folderCreatable) directories.insert(directory);
    return folderCreatable;
}

NewFolder FakeServices::CreateNewDirectory(const std::filesystem::path& directory) {
    Record("mkdir " + directory.string());
    if (!folderCreatable) return NewFolder::Failed;
    // Exists means the path was already recorded by either mkdir call.
    return directories.insert(directory).second ? NewFolder::Created : NewFolder::Exists;
}

bool FakeServices::RemoveEmptyDirectory(const std::filesystem::path& directory) {
    Record("rmdir " + directory.string());
    const bool empty = std::none_of(files.begin(), files.end(), [&](const auto& file) {
        return file.first.parent_path() == std::filesystem::path(directory).parent_path();
    });
    // Only a directory recorded by a mkdir call can be removed.
    return empty && directories.erase(directory) > 0;
}

HandOver FakeServices::HoldHandOver(std::string* problem) {
    Record("hold hand-over");
    // A second hold without a release in between fails the test; only the Held outcome marks the
    // hand-over as held.
    EXPECT_FALSE(handOverHeld) << "held twice";
    handOverHeld = handOverOutcome == HandOver::Held;
    if (handOverOutcome == HandOver::Failed) *problem = "the hand-over is kept";
    return handOverOutcome;
}

void FakeServices::ReleaseHandOver() {
    Record("release hand-over");
    handOverHeld = false;
}

namespace {

// What the file held when it was opened; one without pixels cannot be read.
class FakeTempBitmap : public TempBitmap {
  public:
    explicit FakeTempBitmap(Picture held) : held_(std::move(held)) {}
    bool ReadInto(Picture& picture) override {
        if (held_.width == 0) return false;
        picture = held_;
        return true;
    }

  private:
    Picture held_;
};

}  // namespace

std::unique_ptr<TempBitmap> FakeServices::OpenTempBitmap(std::filesystem::path* path) {
    Record("load temp");
    *path = "/run/torv/chtemp.bmp";
    if (!tempReadable || !tempFile) return nullptr;
    // The bitmap keeps a copy of the temp picture as it was at opening, so later fetches do not
    // change what it reads.
    return std::make_unique<FakeTempBitmap>(*tempFile);
}

bool FakeServices::WriteBmp(const Picture& picture, const std::filesystem::path& file) {
    Record("write " + file.string());
    // The hook sees every attempted write, including those that then fail.
    if (onWrite) onWrite(file);
    if (unwritable.count(file)) return false;
    // Stored as not JPEG with quality 0, so tests can tell BMP writes from JPEG ones.
    files[file] = {picture, false, 0};
    return true;
}

bool FakeServices::WriteJpeg(const Picture& picture, const std::filesystem::path& file, int quality,
                             const JpegMetadata& metadata) {
    Record("write " + file.string() + " q" + std::to_string(quality));
    if (onWrite) onWrite(file);
    if (unwritable.count(file)) return false;
    files[file] = {picture, true, quality, metadata};
    return true;
}

void FakeServices::Sleep(std::chrono::milliseconds duration) {
    Record("sleep " + std::to_string(duration.count()));
    if (onSleep) onSleep(duration);
}

namespace {

// Appends to the text file as long as the run holds it.
class FakeLockedFile : public LockedFile {
  public:
    FakeLockedFile(FakeServices& services, std::filesystem::path file)
        : services_(services), file_(std::move(file)) {}
    bool Append(std::string_view bytes, std::string* error) override {
        services_.Record("append " + file_.string());
        // An unwritable file fails each append with an error naming it; otherwise the bytes are
        // added to the text the services hold.
        if (services_.unwritable.count(file_)) {
            *error = file_.string() + ": cannot write";
            return false;
        }
        services_.textFiles[file_] += bytes;
        return true;
    }
    bool Flush(std::string*) override {
        services_.Record("flush " + file_.string());
        return true;
    }

  private:
    FakeServices& services_;
    const std::filesystem::path file_;
};

}  // namespace

LockedFileOpening FakeServices::OpenLockedFile(const std::filesystem::path& file) {
    Record("lock " + file.string());
    LockedFileOpening opening;
    // An unreadable file returns only an error and a default status; a file locked elsewhere
    // returns Stopped with no file object.
    if (unreadable.count(file)) {
        opening.error = file.string() + ": unreadable";
        return opening;
    }
    if (lockedElsewhere.count(file)) {
        opening.status = LockedFileOpening::Status::Stopped;
        return opening;
    }
    opening.status = LockedFileOpening::Status::Opened;
    // The index operator gives an unknown file empty contents and records it.
    opening.contents = textFiles[file];
    opening.file = std::make_unique<FakeLockedFile>(*this, file);
    return opening;
}

bool FakeServices::ReplaceFile(const std::filesystem::path& file, const std::string& contents,
                               std::string* error) {
    Record("replace " + file.string());
    // On failure the stored text is left as it was.
    if (unwritable.count(file)) {
        *error = file.string() + ": cannot write";
        return false;
    }
    textFiles[file] = contents;
    return true;
}

void FakeSaveAllView::ShowMessage(const std::string& text) {
    // Each view call is appended to the view's own log, so tests can check the order of what the
    // job showed.
    log_.push_back("message " + text);
    messages.push_back(text);
}
void FakeSaveAllView::OpenProgress() {
    log_.push_back("progress open");
    progressOpen = true;
}
void FakeSaveAllView::SetProgressLabel(const std::string& text) { log_.push_back("label " + text); }
void FakeSaveAllView::SetProgressMaximum(int maximum) {
    log_.push_back("maximum " + std::to_string(maximum));
}
void FakeSaveAllView::SetProgressPosition(int position) {
    log_.push_back("position " + std::to_string(position));
}
void FakeSaveAllView::CloseProgress() {
    log_.push_back("progress close");
    progressOpen = false;
}
void FakeSaveAllView::SetInputsEnabled(bool enabled) {
    log_.push_back(enabled ? "inputs on" : "inputs off");
    inputsEnabled = enabled;
}
// onEvents lets a test act in the middle of a job, at the point where it lets events through.
void FakeSaveAllView::ProcessEvents() {
    log_.push_back("events");
    if (onEvents) onEvents();
}
void FakeSaveAllView::ShowPreview(const Picture&, const std::filesystem::path& file) {
    log_.push_back("preview " + file.filename().string());
}

// A job has ended cleanly only when inputs are back on, the progress window is closed and no
// camera library port is still alive.
void ExpectIdle(const SaveAllRig& rig) {
    EXPECT_TRUE(rig.view.inputsEnabled);
    EXPECT_FALSE(rig.view.progressOpen);
    EXPECT_EQ(rig.services.liveLibraries, 0);
}

void FakeIntervalView::OpenShootingWindow() {
    log_.push_back("shooting open");
    shootingOpen = true;
}
void FakeIntervalView::SetShootingLabel(const std::string& text) {
    log_.push_back("label " + text);
}
void FakeIntervalView::ShowShootingPicture(const Picture&) { log_.push_back("show picture"); }
void FakeIntervalView::CloseShootingWindow() {
    log_.push_back("shooting close");
    shootingOpen = false;
}
// As in the save-all view, onEvents lets a test step in while shooting runs.
void FakeIntervalView::ProcessEvents() {
    log_.push_back("events");
    if (onEvents) onEvents();
}
void FakeIntervalView::ShowMessage(const std::string& text) {
    log_.push_back("message " + text);
    messages.push_back(text);
}

}  // namespace torv::testing

#include "IntervalShooting.h"

#include "JobTexts.h"

namespace torv {

void IntervalShooting::StartStop() {
    view_.SetTimerInterval(std::chrono::seconds(view_.IntervalSeconds()));
    const bool wasRunning = view_.TimerEnabled();
    // A new run finds its folder afresh, wherever the last one went.
    if (!wasRunning) services_.CloseFolder();
    view_.SetInputsEnabled(wasRunning);
    view_.SetTimerEnabled(!wasRunning);
    view_.SetStartCaption(JobText(wasRunning ? StartShootingText : StopShootingText));
    view_.SetCaption(wasRunning ? "torvtool" : JobText("撮影中"));
    view_.SetFontColour(wasRunning ? IdleFontColour : RunningFontColour);
}

// A stop from inside a step must not toggle a run that the user already ended while
// the step processed events: that would start it again.
void IntervalShooting::Stop() {
    if (view_.TimerEnabled()) StartStop();
}

StepOutcome IntervalShooting::Step() {
    if (stepping_.exchange(true)) return StepOutcome::Overlapping;
    struct Reset {
        std::atomic<bool>& flag;
        ~Reset() { flag = false; }
    } reset{stepping_};

    const LocalTime time = services_.Now();
    const std::string directory = view_.Directory();
    if (!services_.CreateDirectories(directory + "/")) {
        Stop();
        view_.ShowMessage(JobText(FolderFailedText) + services_.WriteFailure(directory + "/"));
        return StepOutcome::FolderFailed;
    }
    std::unique_ptr<CameraPort> camera = services_.LoadCameraLibrary();
    if (!camera) {
        Stop();
        view_.ShowStatus(JobText(LibraryLoadFailedText));
        return StepOutcome::LibraryUnavailable;
    }
    HandOverHold handOver(services_);
    if (handOver.State() != HandOver::Held) {
        Stop();
        if (handOver.State() == HandOver::Stopped) return StepOutcome::Stopped;
        view_.ShowMessage(handOver.Problem());
        return StepOutcome::HandOverFailed;
    }
    const int count = camera->PictureCount();
    // A full camera is not made to take a picture that no fetch code could reach.
    if (count >= ShotLimit) {
        handOver.Release();
        Stop();
        view_.ShowMessage(JobText(ShotLimitText));
        return StepOutcome::LimitReached;
    }
    view_.OpenShootingWindow();
    const StepOutcome outcome = Shoot(*camera, handOver, time, directory, count);
    handOver.Release();
    camera.reset();
    services_.Sleep(std::chrono::milliseconds(1000));
    view_.CloseShootingWindow();
    return outcome;
}

StepOutcome IntervalShooting::Shoot(const CameraPort& camera, HandOverHold& handOver,
                                    const LocalTime& time, const std::string& directory,
                                    int count) {
    const int number = count + 1;
    view_.SetShootingLabel(Formatted(JobText("撮影中:%d"), number));
    view_.ProcessEvents();
    camera.TakePicture();
    view_.SetShootingLabel(Formatted(JobText("取り込み中:%d"), number));
    view_.ProcessEvents();
    if (const StepOutcome fetched = Fetch(camera, count); fetched != StepOutcome::Saved)
        return fetched;

    std::filesystem::path temp;
    Picture picture;
    const bool loaded = services_.LoadTempBitmap(picture, &temp);
    handOver.Release();
    if (!loaded) {
        Stop();
        view_.ShowMessage(JobText(TempLoadFailedText) + temp.string());
        return StepOutcome::TempLoadFailed;
    }
    view_.SetShootingLabel(Formatted(JobText("保存中:%d"), number));
    view_.ShowShootingPicture(picture);
    view_.ProcessEvents();
    const bool jpeg = view_.JpegChosen();
    const std::filesystem::path file = IntervalFile(directory, time, jpeg);
    const bool written =
        jpeg ? services_.WriteJpeg(picture, file, view_.Quality(), PictureMetadata(time))
             : services_.WriteBmp(picture, file);
    if (!written) {
        Stop();
        view_.ShowMessage(JobText(WriteFailedText) + services_.WriteFailure(file.string()));
        return StepOutcome::WriteFailed;
    }
    view_.PictureSaved(count + 1, file);
    return StepOutcome::Saved;
}

// Saved: the step's own shot, picture count + 1, is in the temporary bitmap.
StepOutcome IntervalShooting::Fetch(const CameraPort& camera, int count) {
    const int after = camera.PictureCount();
    // A camera that is not there fails the count requests as well.
    if (count < 0 || after < 0) {
        view_.ShowStatus(JobText(CameraNotFoundText));
        return StepOutcome::NothingFetched;
    }
    if (after == count) {  // the camera kept no picture
        view_.ShowStatus(JobText(NothingFetchedText));
        return StepOutcome::NothingFetched;
    }
    if (after != count + 1) {
        view_.ShowStatus(JobText(NotOwnShotText));
        return StepOutcome::NotOwnShot;
    }
    if (camera.FetchPicture(count)) return StepOutcome::Saved;
    // The shot stays in the camera: a run that cannot fetch it must not fill the camera
    // with more.
    Stop();
    const std::string problem = services_.HandOverProblem();
    view_.ShowMessage(problem.empty() ? std::string(JobText(NothingFetchedText)) : problem);
    return problem.empty() ? StepOutcome::FetchFailed : StepOutcome::HandOverFailed;
}

}  // namespace torv

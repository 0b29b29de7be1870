#include "SaveAll.h"

#include <algorithm>

#include "Enhance.h"
#include "JobTexts.h"

namespace torv {
namespace {

void Enhance(Picture& picture, SaveAllView& view) {
    if (view.ToneCorrectionChosen()) CorrectTone(picture);
    if (view.SaturationChosen()) {
        const Picture original = picture;
        BoostSaturation(picture, original);
    }
    if (view.PseudoSxgaChosen()) EnlargePseudoSxga(picture);
}

struct Failure {
    SaveAllOutcome outcome;
    std::string message;
};

// Fetches, enhances and writes picture `number`. No value when the step went well
// (a fetch that brings nothing is no failure: that number is simply left out).
std::optional<Failure> SavePicture(const CameraPort& camera, JobServices& services,
                                   SaveAllView& view, const std::string& folder, int number,
                                   int& saved) {
    HandOverHold handOver(services);
    if (!camera.FetchPicture(number - 1)) {
        handOver.Release();
        if (view.ReportsCameraFaults() && !camera.IsPresent())
            return Failure{SaveAllOutcome::CameraLost, CameraLostText};
        return std::nullopt;
    }
    std::filesystem::path temp;
    std::optional<Picture> picture = services.LoadTempBitmap(&temp);
    handOver.Release();
    if (!picture)
        return Failure{SaveAllOutcome::TempLoadFailed, TempLoadFailedText + temp.string()};
    Enhance(*picture, view);
    const bool jpeg = view.JpegChosen();
    const std::filesystem::path file = SaveAllFile(folder, number, jpeg);
    const bool written = jpeg ? services.WriteJpeg(*picture, file, view.Quality())
                              : services.WriteBmp(*picture, file);
    if (!written) return Failure{SaveAllOutcome::WriteFailed, WriteFailedText + file.string()};
    ++saved;
    view.ShowPreview(*picture, file);
    view.ProcessEvents();
    return std::nullopt;
}

// A run never writes into another run's folder: while the dated name is taken, the
// next second gives the next name.
bool CreateRunFolder(JobServices& services, const std::string& base, std::string& folder) {
    for (;;) {
        const LocalTime now = services.Now();
        folder = SaveAllFolder(base, now);
        switch (services.CreateNewDirectory(folder)) {
            case NewFolder::Created:
                return true;
            case NewFolder::Failed:
                return false;
            case NewFolder::Exists:
                services.Sleep(std::chrono::milliseconds(1000 - now.millisecond));
        }
    }
}

}  // namespace

SaveAllResult RunSaveAll(JobServices& services, SaveAllView& view) {
    SaveAllResult result;
    std::unique_ptr<CameraPort> camera = services.LoadCameraLibrary();
    if (!camera) {
        view.ShowMessage(LibraryLoadFailedText);
        return {SaveAllOutcome::LibraryUnavailable, {}, 0};
    }
    if (!camera->IsPresent()) {
        camera.reset();
        view.ShowMessage(CameraNotFoundText);
        return {SaveAllOutcome::NoCamera, {}, 0};
    }
    const int count = camera->PictureCount();
    if (count < 0 && view.ReportsCameraFaults()) {
        camera.reset();
        view.ShowMessage(CountFailedText);
        return {SaveAllOutcome::CountFailed, {}, 0};
    }
    result.count = count;

    view.OpenProgress();
    view.SetInputsEnabled(false);
    std::optional<Failure> failure;
    if (!CreateRunFolder(services, view.Directory(), result.folder)) {
        failure = Failure{SaveAllOutcome::FolderFailed, FolderFailedText + result.folder};
    } else {
        // A count below -1 would give an inverted range: treat it like an empty camera.
        view.SetProgressMaximum(std::max(count, 0) + 1);
        for (int number = 1; number <= count && !failure; ++number) {
            if (number > 1 && view.StopRequested()) {
                result.outcome = SaveAllOutcome::Stopped;
                break;
            }
            view.SetProgressLabel(ProgressText(number, count));
            view.SetProgressPosition(number - 1);
            view.ProcessEvents();
            failure = SavePicture(*camera, services, view, result.folder, number, result.saved);
        }
    }

    view.SetInputsEnabled(true);
    camera.reset();
    view.CloseProgress();
    if (failure) {
        result.outcome = failure->outcome;
        view.ShowMessage(failure->message);
    }
    return result;
}

}  // namespace torv

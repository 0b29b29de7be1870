#include "SaveAll.h"

#include <algorithm>

#include "Enhance.h"
#include "JobTexts.h"

namespace torv {
namespace {

// The picture and the copy the saturation step reads from. Each picture is loaded
// over the previous one, so their storage is allocated once a run, not once a picture.
struct Workspace {
    Picture picture;
    Picture original;
};

void Enhance(Workspace& work, SaveAllView& view) {
    if (view.ToneCorrectionChosen()) CorrectTone(work.picture);
    if (view.SaturationChosen()) {
        work.original = work.picture;
        BoostSaturation(work.picture, work.original);
    }
    if (view.PseudoSxgaChosen()) EnlargePseudoSxga(work.picture);
}

struct Failure {
    SaveAllOutcome outcome;
    std::string message;
};

// Fetches, enhances and writes picture `number`. No value when the step went well
// (a fetch that brings nothing is no failure: that number is simply left out).
std::optional<Failure> SavePicture(const CameraPort& camera, JobServices& services,
                                   SaveAllView& view, const std::string& folder, int number,
                                   Workspace& work, int& saved) {
    if (!camera.FetchPicture(number - 1)) return std::nullopt;
    std::filesystem::path temp;
    if (!services.LoadTempBitmap(work.picture, &temp))
        return Failure{SaveAllOutcome::TempLoadFailed, TempLoadFailedText + temp.string()};
    Enhance(work, view);
    const Picture& picture = work.picture;
    const bool jpeg = view.JpegChosen();
    const std::filesystem::path file = SaveAllFile(folder, number, jpeg);
    const bool written =
        jpeg ? services.WriteJpeg(picture, file, view.Quality()) : services.WriteBmp(picture, file);
    if (!written) return Failure{SaveAllOutcome::WriteFailed, WriteFailedText + file.string()};
    ++saved;
    view.ShowPreview(picture, file);
    view.ProcessEvents();
    return std::nullopt;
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

    view.OpenProgress();
    view.SetInputsEnabled(false);
    result.folder = SaveAllFolder(view.Directory(), services.Now());
    std::optional<Failure> failure;
    if (!services.CreateDirectories(result.folder)) {
        failure = Failure{SaveAllOutcome::FolderFailed, FolderFailedText + result.folder};
    } else {
        // A count below -1 would give an inverted range: treat it like an empty camera.
        view.SetProgressMaximum(std::max(count, 0) + 1);
        Workspace work;
        for (int number = 1; number <= count && !failure; ++number) {
            if (number > 1 && view.StopRequested()) {
                result.outcome = SaveAllOutcome::Stopped;
                break;
            }
            view.SetProgressLabel(ProgressText(number, count));
            view.SetProgressPosition(number - 1);
            view.ProcessEvents();
            failure =
                SavePicture(*camera, services, view, result.folder, number, work, result.saved);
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

#include "SaveAll.h"

#include <algorithm>

#include "Enhance.h"
#include "JobTexts.h"
#include "SavedPictures.h"

namespace torv {
namespace {

// The picture being saved. Each picture is loaded over the previous one, so its storage
// is allocated once a run, not once a picture.
struct Workspace {
    Picture picture;
};

void Enhance(Workspace& work, SaveAllView& view) {
    if (view.ToneCorrectionChosen()) CorrectTone(work.picture);
    if (view.SaturationChosen()) BoostSaturation(work.picture, work.picture);
    if (view.PseudoSxgaChosen()) EnlargePseudoSxga(work.picture);
}

struct Failure {
    SaveAllOutcome outcome;
    std::string message;
};

// Makes the run's own folder under the base directory into result.folder. A run never
// writes into another run's folder: while the dated name is taken, the next second
// gives the next name.
std::optional<Failure> MakeRunFolder(JobServices& services, const std::string& base,
                                     SaveAllResult& result) {
    for (;;) {
        const LocalTime now = services.Now();
        result.folder = SaveAllFolder(base, now);
        switch (services.CreateNewDirectory(result.folder)) {
            case NewFolder::Created:
                return std::nullopt;
            case NewFolder::Failed:
                return Failure{SaveAllOutcome::FolderFailed, FolderFailedText + result.folder};
            case NewFolder::Exists:
                services.Sleep(std::chrono::milliseconds(1000 - now.millisecond));
        }
    }
}

// Fetches, enhances and writes picture `number` into the run's folder (made first when
// onlyNew has left it for the first new picture). No value when the step went well (a
// fetch that brings nothing, or a picture saved before, is no failure: that number is
// simply left out).
std::optional<Failure> SavePicture(const CameraPort& camera, JobServices& services,
                                   SaveAllView& view, const std::string& base, int number,
                                   SavedPictures* onlyNew, Workspace& work, SaveAllResult& result) {
    HandOverHold handOver(services);
    if (!camera.FetchPicture(number - 1)) {
        handOver.Release();
        if (view.ReportsCameraFaults() && !camera.IsPresent())
            return Failure{SaveAllOutcome::CameraLost, CameraLostText};
        return std::nullopt;
    }
    std::filesystem::path temp;
    const bool loaded = services.LoadTempBitmap(work.picture, &temp);
    handOver.Release();
    if (!loaded) return Failure{SaveAllOutcome::TempLoadFailed, TempLoadFailedText + temp.string()};
    const PictureDigest digest = onlyNew ? DigestOf(work.picture) : PictureDigest{};
    if (onlyNew && onlyNew->Contains(digest)) {
        ++result.alreadySaved;
        return std::nullopt;
    }
    if (result.folder.empty())
        if (std::optional<Failure> failure = MakeRunFolder(services, base, result)) return failure;
    Enhance(work, view);
    const Picture& picture = work.picture;
    const bool jpeg = view.JpegChosen();
    const std::filesystem::path file = SaveAllFile(result.folder, number, jpeg);
    const bool written =
        jpeg ? services.WriteJpeg(picture, file, view.Quality()) : services.WriteBmp(picture, file);
    if (!written) return Failure{SaveAllOutcome::WriteFailed, WriteFailedText + file.string()};
    ++result.saved;
    view.ShowPreview(picture, file);
    std::string error;
    if (onlyNew && !onlyNew->Add(digest, &error))
        return Failure{SaveAllOutcome::WriteFailed, SavedPicturesWriteFailedText + error};
    view.ProcessEvents();
    return std::nullopt;
}

}  // namespace

SaveAllResult RunSaveAll(JobServices& services, SaveAllView& view, PictureSelection selection) {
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
    const std::string base = view.Directory();
    std::optional<SavedPictures> onlyNew;
    if (selection == PictureSelection::OnlyNew) {
        onlyNew.emplace(services, base);
        if (!onlyNew->Problem().empty())
            view.ShowMessage(SavedPicturesDamagedText + onlyNew->Problem());
    }
    std::optional<Failure> failure;
    if (!onlyNew) failure = MakeRunFolder(services, base, result);
    if (!failure) {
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
            failure = SavePicture(*camera, services, view, base, number,
                                  onlyNew ? &*onlyNew : nullptr, work, result);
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

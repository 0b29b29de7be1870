#include "SaveAll.h"

#include <algorithm>

#include "Enhance.h"
#include "JobTexts.h"
#include "SavedPictures.h"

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

std::optional<Failure> MakeFolder(JobServices& services, const std::string& folder,
                                  SaveAllResult& result) {
    result.folder = folder;
    if (services.CreateDirectories(folder)) return std::nullopt;
    return Failure{SaveAllOutcome::FolderFailed, FolderFailedText + folder};
}

// Fetches, enhances and writes picture `number`, into `folder` (made first when
// onlyNew has left it for the first new picture). No value when the step went well (a
// fetch that brings nothing, or a picture saved before, is no failure: that number is
// simply left out).
std::optional<Failure> SavePicture(const CameraPort& camera, JobServices& services,
                                   SaveAllView& view, const std::string& folder, int number,
                                   SavedPictures* onlyNew, SaveAllResult& result) {
    if (!camera.FetchPicture(number - 1)) return std::nullopt;
    std::filesystem::path temp;
    std::optional<Picture> picture = services.LoadTempBitmap(&temp);
    if (!picture)
        return Failure{SaveAllOutcome::TempLoadFailed, TempLoadFailedText + temp.string()};
    const PictureDigest digest = onlyNew ? DigestOf(*picture) : PictureDigest{};
    if (onlyNew && onlyNew->Contains(digest)) {
        ++result.alreadySaved;
        return std::nullopt;
    }
    if (result.folder.empty())
        if (std::optional<Failure> failure = MakeFolder(services, folder, result)) return failure;
    Enhance(*picture, view);
    const bool jpeg = view.JpegChosen();
    const std::filesystem::path file = SaveAllFile(folder, number, jpeg);
    const bool written = jpeg ? services.WriteJpeg(*picture, file, view.Quality())
                              : services.WriteBmp(*picture, file);
    if (!written) return Failure{SaveAllOutcome::WriteFailed, WriteFailedText + file.string()};
    ++result.saved;
    view.ShowPreview(*picture, file);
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

    view.OpenProgress();
    view.SetInputsEnabled(false);
    const std::string directory = view.Directory();
    const std::string folder = SaveAllFolder(directory, services.Now());
    std::optional<SavedPictures> onlyNew;
    if (selection == PictureSelection::OnlyNew) {
        onlyNew.emplace(services, directory);
        if (!onlyNew->Problem().empty())
            view.ShowMessage(SavedPicturesDamagedText + onlyNew->Problem());
    }
    std::optional<Failure> failure;
    if (!onlyNew) failure = MakeFolder(services, folder, result);
    if (!failure) {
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
            failure = SavePicture(*camera, services, view, folder, number,
                                  onlyNew ? &*onlyNew : nullptr, result);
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

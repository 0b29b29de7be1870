#include "SaveAll.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "JobTexts.h"
#include "SavedPictures.h"
#include "TimeLeft.h"

namespace torv {
namespace {

struct Failure {
    SaveAllOutcome outcome;
    std::string message;
};

// Makes the run's own folder under the base directory into result.folder. A run never
// writes into another run's folder: while the dated name is taken, the next second
// gives the next name, for DatedFolderSeconds.
std::optional<Failure> MakeRunFolder(JobServices& services, const std::string& base,
                                     SaveAllResult& result) {
    for (int second = 1;; ++second) {
        const LocalTime now = services.Now();
        result.folder = SaveAllFolder(base, now);
        switch (services.CreateNewDirectory(result.folder)) {
            case NewFolder::Created:
                return std::nullopt;
            case NewFolder::Failed:
                return Failure{SaveAllOutcome::FolderFailed,
                               JobText(FolderFailedText) + services.WriteFailure(result.folder)};
            case NewFolder::Exists:
                if (second == DatedFolderSeconds)
                    return Failure{SaveAllOutcome::FolderFailed,
                                   Formatted(JobText(DatedFoldersTakenText), DatedFolderSeconds,
                                             result.folder.c_str())};
                services.Sleep(std::chrono::milliseconds(1000 - now.millisecond));
        }
    }
}

// What a fetch left for its picture's turn.
struct Fetch {
    bool fetched = false;
    std::unique_ptr<TempBitmap> temp;  // empty when it could not be opened
    std::filesystem::path tempPath;
    std::optional<Failure> refused;  // no fetch was made: the hand-over could not be held
};

// The pictures of one run, each in its turn. A writer beside the run's thread writes a
// picture while the next one is fetched; that fetch is then acted on in its own turn, so
// the run's steps, texts and files come in the same order either way.
class PictureTurns {
  public:
    PictureTurns(const CameraPort& camera, JobServices& services, SaveAllView& view,
                 const std::string& base, int count, SavedPictures* onlyNew, PictureWriting writing,
                 TimeLeft& timeLeft, SaveAllResult& result)
        : camera_(camera),
          services_(services),
          view_(view),
          base_(base),
          count_(count),
          onlyNew_(onlyNew),
          timeLeft_(timeLeft),
          result_(result),
          writer_(services, writing) {}

    // Saves picture `number` into the run's folder (made first when onlyNew has left it
    // for the first new picture). No value when the step went well (a fetch that brings
    // nothing, or a picture saved before, is no failure: that number is simply left out).
    std::optional<Failure> Save(int number);
    // After the run: one message for each picture that others were the same as.
    void ReportSamePictures();

  private:
    Fetch FetchPicture(int number);

    const CameraPort& camera_;
    JobServices& services_;
    SaveAllView& view_;
    const std::string& base_;
    const int count_;
    SavedPictures* onlyNew_;
    // Fed as each fetch ends: the camera's link sets a run's pace, and a picture fetched
    // ahead is one less to wait for.
    TimeLeft& timeLeft_;
    SaveAllResult& result_;
    // Under onlyNew: the first picture of this camera with each digest, and how many
    // later ones were the same as it.
    std::map<PictureDigest, int> firstWithDigest_;
    std::map<int, int> sameAs_;
    // Each picture is read over the one before, so its storage is allocated once a run:
    // a fetch made during a write only opens its file, and is read in its own turn.
    Picture picture_;
    std::optional<Fetch> next_;  // the next picture's, made during this one's write
    PictureWriter writer_;       // last: it may still use the picture while it ends
};

Fetch PictureTurns::FetchPicture(int number) {
    Fetch fetch;
    HandOverHold handOver(services_);
    if (handOver.State() == HandOver::Stopped) fetch.refused = Failure{SaveAllOutcome::Stopped, {}};
    if (handOver.State() == HandOver::Failed)
        fetch.refused = Failure{SaveAllOutcome::HandOverFailed, handOver.Problem()};
    if (fetch.refused) return fetch;
    fetch.fetched = camera_.FetchPicture(number - 1);
    timeLeft_.PictureThrough(number, services_.SteadyNow());
    if (fetch.fetched) fetch.temp = services_.OpenTempBitmap(&fetch.tempPath);
    return fetch;
}

std::optional<Failure> PictureTurns::Save(int number) {
    const Fetch fetch =
        next_ ? std::move(*std::exchange(next_, std::nullopt)) : FetchPicture(number);
    Picture& picture = picture_;
    if (fetch.refused) return fetch.refused;
    if (!fetch.fetched) {
        // Ctrl-C may have ended the library's wait for the camera: no second wait.
        if (view_.StopRequested()) return Failure{SaveAllOutcome::Stopped, {}};
        // Every later fetch would fail the same way: the run ends with the reason.
        if (std::string problem = services_.HandOverProblem(); !problem.empty())
            return Failure{SaveAllOutcome::HandOverFailed, std::move(problem)};
        if (view_.ReportsCameraFaults() && !camera_.IsPresent())
            return Failure{SaveAllOutcome::CameraLost, CameraFaultText(services_, CameraLostText)};
        return std::nullopt;
    }
    const auto unreadable = [&] {
        return Failure{SaveAllOutcome::TempLoadFailed,
                       JobText(TempLoadFailedText) + fetch.tempPath.string()};
    };
    if (!fetch.temp) return unreadable();
    // Beside the next fetch the writer reads the picture, unless the run must look at it
    // first to pass over a picture saved before.
    const bool writerReads = writer_.Beside() && !onlyNew_;
    if (!writerReads && !fetch.temp->ReadInto(picture)) return unreadable();
    const PictureDigest digest = onlyNew_ ? DigestOf(picture) : PictureDigest{};
    if (onlyNew_) {
        const auto [first, isFirst] = firstWithDigest_.try_emplace(digest, number);
        if (!isFirst) {
            ++sameAs_[first->second];
            ++result_.sameAsEarlier;
            return std::nullopt;
        }
        if (onlyNew_->Contains(digest)) {
            ++result_.alreadySaved;
            return std::nullopt;
        }
    }
    if (result_.folder.empty())
        if (std::optional<Failure> failure = MakeRunFolder(services_, base_, result_))
            return failure;
    const Enhancements enhancements{view_.ToneCorrectionChosen(), view_.SaturationChosen(),
                                    view_.PseudoSxgaChosen()};
    const bool jpeg = view_.JpegChosen();
    // The camera keeps no date for its pictures: a saved one carries none.
    const PictureFile file{SaveAllFile(result_.folder, number, jpeg), jpeg,
                           jpeg ? view_.Quality() : 0, view_.ShowsPictures(),
                           PictureMetadata(std::nullopt)};
    writer_.Start(picture, writerReads ? fetch.temp.get() : nullptr, enhancements, file);
    if (writer_.Beside() && number < count_) next_ = FetchPicture(number + 1);
    switch (writer_.Finish()) {
        case PictureWritten::Done:
            break;
        case PictureWritten::TempUnreadable:
            return unreadable();
        case PictureWritten::WriteFailed:
            return Failure{SaveAllOutcome::WriteFailed,
                           JobText(WriteFailedText) + services_.WriteFailure(file.path.string())};
    }
    // The file is on the disk: its record goes after it, and both are told only then.
    ++result_.saved;
    std::string error;
    const bool recorded = !onlyNew_ || onlyNew_->Add(digest, &error);
    view_.ShowPreview(picture, file.path);
    view_.PictureSaved(number, file.path);
    if (!recorded)
        return Failure{SaveAllOutcome::WriteFailed, JobText(SavedPicturesWriteFailedText) + error};
    view_.ProcessEvents();
    return std::nullopt;
}

void PictureTurns::ReportSamePictures() {
    for (const auto& [number, count] : sameAs_) view_.ShowMessage(SameAsEarlierText(count, number));
}

}  // namespace

SaveAllResult RunSaveAll(JobServices& services, SaveAllView& view, PictureSelection selection,
                         PictureWriting writing) {
    SaveAllResult result;
    std::unique_ptr<CameraPort> camera = services.LoadCameraLibrary();
    if (!camera) {
        view.ShowMessage(JobText(LibraryLoadFailedText));
        return {SaveAllOutcome::LibraryUnavailable, {}, 0};
    }
    if (!camera->IsPresent()) {
        camera.reset();
        if (view.StopRequested()) return {SaveAllOutcome::Stopped, {}, 0};
        view.ShowMessage(CameraFaultText(services, CameraNotFoundText));
        return {SaveAllOutcome::NoCamera, {}, 0};
    }
    const int count = camera->PictureCount();
    if (count < 0 && view.ReportsCameraFaults()) {
        camera.reset();
        view.ShowMessage(CameraFaultText(services, CountFailedText));
        return {SaveAllOutcome::CountFailed, {}, 0};
    }
    result.count = count;

    view.OpenProgress();
    view.SetInputsEnabled(false);
    const std::string base = view.Directory();
    std::optional<SavedPictures> onlyNew;
    std::optional<Failure> failure;
    if (selection == PictureSelection::OnlyNew) {
        onlyNew.emplace(services, base);
        if (onlyNew->state() == SavedPictures::State::Refused)
            failure = Failure{SaveAllOutcome::WriteFailed,
                              JobText(SavedPicturesUnusableText) + onlyNew->Failure()};
        else if (onlyNew->state() == SavedPictures::State::Stopped)
            result.outcome = SaveAllOutcome::Stopped;
        else if (!onlyNew->Problem().empty())
            view.ShowMessage(onlyNew->Problem());
    } else {
        failure = MakeRunFolder(services, base, result);
    }
    if (!failure && result.outcome != SaveAllOutcome::Stopped) {
        // A count below -1 would give an inverted range: treat it like an empty camera.
        view.SetProgressMaximum(std::max(count, 0) + 1);
        TimeLeft timeLeft(count, services.SteadyNow());
        PictureTurns turns(*camera, services, view, base, count, onlyNew ? &*onlyNew : nullptr,
                           writing, timeLeft, result);
        for (int number = 1; number <= count && !failure; ++number) {
            if (number > 1 && view.StopRequested()) {
                result.outcome = SaveAllOutcome::Stopped;
                break;
            }
            view.SetProgressLabel(ProgressText(number, count));
            view.SetProgressPosition(number - 1);
            view.PictureBegins(number, count, timeLeft.Seconds());
            view.ProcessEvents();
            failure = turns.Save(number);
        }
        turns.ReportSamePictures();
    }

    const bool madeFolder =
        !result.folder.empty() && !(failure && failure->outcome == SaveAllOutcome::FolderFailed);
    if (madeFolder && result.saved == 0 && !view.KeepsEmptyFolder() &&
        services.RemoveEmptyDirectory(result.folder))
        result.folder.clear();
    view.SetInputsEnabled(true);
    camera.reset();
    view.CloseProgress();
    if (failure) {
        result.outcome = failure->outcome;
        if (!failure->message.empty()) view.ShowMessage(failure->message);
    }
    return result;
}

}  // namespace torv

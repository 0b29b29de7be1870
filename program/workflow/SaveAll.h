// Saving every picture of the camera into a new dated folder: the work behind the
// save-all dialog's execute button and `torv save-all`.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "JobServices.h"
#include "PictureWriter.h"

namespace torv {

// The dialog side of a save-all run: its inputs, its progress window, its preview.
class SaveAllView {
  public:
    virtual ~SaveAllView() = default;
    virtual void ShowMessage(const std::string& text) = 0;

    virtual void OpenProgress() = 0;
    virtual void SetProgressLabel(const std::string& text) = 0;
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressPosition(int position) = 0;
    virtual void CloseProgress() = 0;
    // Picture `number` of `count` begins, told after its label and position: the seconds
    // the run has left, none while it is too early to tell.
    virtual void PictureBegins(int /*number*/, int /*count*/,
                               std::optional<double> /*secondsLeft*/) {}

    // The directory box, both format buttons, the quality track bar, the execute and
    // browse buttons; the enhancement switches stay usable during a run.
    virtual void SetInputsEnabled(bool enabled) = 0;
    virtual std::string Directory() = 0;
    virtual bool JpegChosen() = 0;
    virtual int Quality() = 0;
    virtual bool ToneCorrectionChosen() = 0;
    virtual bool SaturationChosen() = 0;
    virtual bool PseudoSxgaChosen() = 0;

    virtual void ProcessEvents() = 0;
    // The picture as written (before JPEG compression) and the file it went to. The
    // picture may be empty where ShowsPictures() is false.
    virtual void ShowPreview(const Picture& picture, const std::filesystem::path& file) = 0;
    // False where ShowPreview looks at the file alone (the terminal), so that a picture
    // that needs no changes can be written without being read whole.
    virtual bool ShowsPictures() { return true; }
    // Picture `number` is complete in its file; no lock of the camera or of its hand-over
    // is held, so whatever happens here keeps no other process from the camera.
    virtual void PictureSaved(int /*number*/, const std::filesystem::path& /*file*/) {}
    // Asked after each picture; true ends the run there (the dialog is closing).
    virtual bool StopRequested() = 0;
    // True where a run should not pass over a silent camera (the terminal; the dialog
    // keeps going): a failed count request then ends the run before its folder is made,
    // and a failed fetch is followed by a presence check that ends the run when the
    // camera no longer answers.
    virtual bool ReportsCameraFaults() { return false; }
    // False where a run that saved no picture takes back the folder it made (the
    // terminal); the dialog leaves it, as it always did.
    virtual bool KeepsEmptyFolder() { return true; }
};

// How many seconds' dated folder names a run tries before it gives up: names taken
// that long were made ahead by someone, not by runs started at the same moment.
inline constexpr int DatedFolderSeconds = 5;

enum class SaveAllOutcome {
    Finished,
    Stopped,
    LibraryUnavailable,
    NoCamera,
    FolderFailed,
    TempLoadFailed,
    HandOverFailed,  // the hand-over lock could not be used, or another process kept it
    WriteFailed,
    CountFailed,
    CameraLost,
};

struct SaveAllResult {
    SaveAllOutcome outcome = SaveAllOutcome::Finished;
    std::string folder;  // empty when the run ended before making it
    int count = 0;       // the pictures the camera said it holds
    int saved = 0;
    int alreadySaved = 0;   // skipped as saved by an earlier run (PictureSelection::OnlyNew)
    int sameAsEarlier = 0;  // skipped as the same as an earlier picture of the camera (OnlyNew)
};

enum class PictureSelection {
    All,
    // Only pictures that no earlier such run saved under the same base directory (the
    // index file there, SavedPictures.h), each once: a picture the same as an earlier
    // one of the camera is reported and skipped. A picture skipped leaves a gap in the
    // numbering, and the folder is made only before the first picture to save.
    OnlyNew,
};

// One run. Every way it ends leaves the view idle: inputs enabled, library released,
// progress window closed; a failure is reported through ShowMessage after that.
// Written beside the next fetch, a run that ends after a picture it handed to the writer
// (stopped, or that picture's read, write or index update failed) has fetched one picture
// more than it acts on: the temporary bitmap then holds that one.
SaveAllResult RunSaveAll(JobServices& services, SaveAllView& view,
                         PictureSelection selection = PictureSelection::All,
                         PictureWriting writing = PictureWriting::InTurn);

}  // namespace torv

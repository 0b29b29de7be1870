// The save-all dialog: where and how the camera's pictures are saved, and the run.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "ActionControls.h"
#include "DesktopNotification.h"
#include "SaveAll.h"
#include "WindowThreadViews.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
namespace torv::gui {

class ProgressWindow;
class WindowServices;

class SaveAllDialog : public QDialog, private torv::SaveAllView {
    Q_OBJECT
  public:
    // `services` defaults to the real system; tests hand in their own.
    explicit SaveAllDialog(torv::JobServices* services = nullptr);
    ~SaveAllDialog() override;

    QLabel* titleLabel;
    QLabel* folderStepLabel;
    QLineEdit* directoryEdit;
    QPushButton* browseButton;
    QLabel* formatStepLabel;
    QRadioButton* jpegRadio;
    QLabel* qualityLabel;
    QSlider* qualitySlider;
    QRadioButton* bmpRadio;
    QLabel* previewLabel;
    QCheckBox* toneCorrectionCheck;
    QCheckBox* saturationCheck;
    QCheckBox* pseudoSxgaCheck;
    QPushButton* runButton;

    // The platform's folder chooser, message box and desktop notes, replaceable for tests.
    FolderChooser selectFolder;
    MessageShower showMessage;
    std::function<bool()> programIsActive;
    DesktopNotifier notifyDesktop;

    ProgressWindow* Progress() const { return progress_.get(); }
    const torv::SaveAllResult& LastResult() const { return lastResult_; }

  public slots:
    void OnFormatChosen();
    void OnQualityChanged();
    void OnBrowse();
    void OnRun();

  protected:
    // A close request during a run stops it after the current picture, or at once while
    // it waits for another process's hand-over lock; the dialog closes once the run has
    // ended and said how many pictures it saved.
    void done(int result) override;

  private:
    // A run that ends while the user works in another program is told on the desktop
    // too, once, with what its message box says.
    void NotifyEndIfUnseen(const std::string& text);
    void ShowMessage(const std::string& text) override;
    void OpenProgress() override;
    void SetProgressLabel(const std::string& text) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressPosition(int position) override;
    void CloseProgress() override;
    void PictureBegins(int number, int count, std::optional<double> secondsLeft) override;
    void SetInputsEnabled(bool enabled) override;
    std::string Directory() override;
    bool JpegChosen() override;
    int Quality() override;
    bool ToneCorrectionChosen() override;
    bool SaturationChosen() override;
    bool PseudoSxgaChosen() override;
    void ProcessEvents() override;
    void ShowPreview(const torv::Picture& picture, const std::filesystem::path& file) override;
    bool StopRequested() override { return closeRequested_; }

    std::unique_ptr<WindowServices> ownServices_;
    torv::JobServices& services_;
    // What the run, on a thread of its own, shows through.
    SaveAllViewOnWindowThread windowView_{this, *this};
    std::unique_ptr<ProgressWindow> progress_;
    bool running_ = false;
    bool closeRequested_ = false;
    bool endNotified_ = false;
    std::optional<bool> watchedAtEnd_;  // whether a window of ours was active as the run ended
    torv::SaveAllResult lastResult_;
};

}  // namespace torv::gui

// The interval-shooting dialog: directory, format, quality and interval, and the
// start/stop of a run driven by its timer.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "ActionControls.h"
#include "IntervalShooting.h"
#include "WindowThreadViews.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
namespace torv::gui {

class ShootingWindow;
class WindowServices;

class IntervalDialog : public QDialog, private torv::IntervalView {
    Q_OBJECT
  public:
    // `services` defaults to the real system; tests hand in their own.
    explicit IntervalDialog(torv::JobServices* services = nullptr);
    ~IntervalDialog() override;

    // The length of both track bars' thumbs.
    static constexpr int ThumbPixels = 20;

    QLabel* titleLabel;
    QLabel* folderStepLabel;
    QLineEdit* directoryEdit;
    QPushButton* browseButton;
    QLabel* formatStepLabel;
    QRadioButton* jpegRadio;
    QLabel* qualityLabel;
    QSlider* qualitySlider;
    QRadioButton* bmpRadio;
    QLabel* intervalStepLabel;
    QLabel* intervalLabel;
    QSlider* intervalSlider;
    QLabel* statusLabel;  // what the last step could not do, or the file it saved
    QPushButton* startStopButton;
    QTimer* stepTimer;

    FolderChooser selectFolder;
    MessageShower showMessage;

    ShootingWindow* Shooting() const { return shooting_.get(); }
    torv::StepOutcome LastStep() const { return lastStep_; }

  public slots:
    void OnBrowse();
    void OnFormatChosen();
    void OnQualityChanged();
    void OnIntervalChanged();
    void OnStartStop();
    void OnStep();

  protected:
    // Each opening tells how many more pictures the camera takes.
    void showEvent(QShowEvent* event) override;
    // Any way of closing the dialog stops a run in progress; a step under way ends
    // first, with its picture saved, and the dialog closes after it.
    void done(int result) override;

  private:
    void OnClose();
    void ShowRoom();

    bool TimerEnabled() override;
    void SetTimerEnabled(bool enabled) override;
    void SetTimerInterval(std::chrono::milliseconds interval) override;
    void SetInputsEnabled(bool enabled) override;
    void SetStartCaption(const std::string& text) override;
    void SetCaption(const std::string& text) override;
    void SetFontColour(uint32_t rgb) override;
    std::string Directory() override;
    bool JpegChosen() override;
    int Quality() override;
    int IntervalSeconds() override;
    void OpenShootingWindow() override;
    void SetShootingLabel(const std::string& text) override;
    void ShowShootingPicture(const torv::Picture& picture) override;
    void CloseShootingWindow() override;
    void ProcessEvents() override;
    void ShowMessage(const std::string& text) override;
    void PictureSaved(int number, const std::filesystem::path& file) override;
    void ShowStatus(const std::string& text) override;

    std::unique_ptr<WindowServices> ownServices_;
    torv::JobServices& services_;
    // What a step, on a thread of its own, shows through.
    IntervalViewOnWindowThread windowView_{this, *this};
    torv::IntervalShooting run_;
    std::unique_ptr<ShootingWindow> shooting_;
    torv::StepOutcome lastStep_ = torv::StepOutcome::NothingFetched;
    bool stepping_ = false;
    bool closeRequested_ = false;
};

}  // namespace torv::gui

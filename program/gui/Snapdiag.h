// The interval-shooting dialog: directory, format, quality and interval, and the
// start/stop of a run driven by its timer.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "IntervalShooting.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class TSnappingForm;

class TSnapDialog : public QDialog, private torv::IntervalView {
    Q_OBJECT
  public:
    // `services` defaults to the real system; tests hand in their own.
    explicit TSnapDialog(torv::JobServices* services = nullptr);
    ~TSnapDialog() override;

    // The length of both track bars' thumbs.
    static constexpr int ThumbPixels = 20;

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* DirectoryEdit;
    QPushButton* ReferButton;
    QLabel* Label3;
    QRadioButton* JpegCheck;
    QLabel* CompressLabel;
    QSlider* JpegTrackBar;
    QRadioButton* BmpCheck;
    QLabel* Label4;
    QLabel* IntervalLabel;
    QSlider* IntervalTrackBar;
    QPushButton* StartButton;
    QTimer* Timer;

    std::function<QString(QWidget*)> selectFolder;
    std::function<void(QWidget*, const QString&)> showMessage;

    TSnappingForm* Snapping() const { return snapping_.get(); }
    torv::StepOutcome LastStep() const { return lastStep_; }

  public slots:
    void ReferButtonClick();
    void JpegCheckClick();
    void JpegTrackBarChange();
    void IntervalTrackBarChange();
    void StartButtonClick();
    void TimerTimer();

  protected:
    // Any way of closing the dialog stops a run in progress.
    void done(int result) override;

  private:
    void FormClose();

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

    std::unique_ptr<torv::JobServices> ownServices_;
    torv::IntervalShooting run_;
    std::unique_ptr<TSnappingForm> snapping_;
    torv::StepOutcome lastStep_ = torv::StepOutcome::NothingFetched;
};

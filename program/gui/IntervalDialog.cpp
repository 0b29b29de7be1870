/*
 * Runs interval shooting from a dialog. It builds the controls, wires their signals, and holds a
 * run object over the job services and a window view. The stepTimer is the run's clock and its
 * state: each timeout calls OnStep, which performs one run step off the window thread and records
 * its outcome. The services are either passed in or owned; when owned, a WaitNotice shows status
 * during a step, and Stop or Resume follows the timer. The methods from TimerEnabled onward act
 * only on this dialog's widgets. Closing stops the run, and a close that arrives during a step
 * waits until that step returns.
 */
#include "IntervalDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <utility>

#include "ActionControls.h"
#include "JobTexts.h"
#include "SelectFolder.h"
#include "ShootingWindow.h"
#include "WaitNotice.h"
#include "WindowServices.h"
#include "WindowStyle.h"
#include "WindowThread.h"

namespace torv::gui {

namespace {

// Returns the caller's services, or ones newly held in own, so a non-null ownServices_ later marks
// the dialog as owner of its services.
torv::JobServices& ServicesOf(torv::JobServices* given, std::unique_ptr<WindowServices>& own) {
    if (given != nullptr) return *given;
    own = std::make_unique<WindowServices>();
    return *own;
}

// A plain function handed to WaitNotice as its way of writing text into the label.
void SetPlainText(QLabel* label, const QString& text) { label->setText(text); }

}  // namespace

IntervalDialog::IntervalDialog(torv::JobServices* services)
    : selectFolder(SelectFolder),
      showMessage(ShowMessageBox),
      services_(ServicesOf(services, ownServices_)),
      run_(services_, windowView_) {
    MakeActionDialog(this, "IntervalDialog", 406, 326);

    titleLabel = Make<QLabel>(this, "titleLabel", {4, 8, 119, 15}, tr("連続撮影をします"));
    folderStepLabel = Make<QLabel>(this, "folderStepLabel", {4, 28, 322, 15},
                                   tr("1.参照を押して画像の保存先を指定してください"));
    directoryEdit = MakeDirectoryEdit(this, {32, 48, 257, 21}, 15);
    browseButton = MakeBrowseButton(this, {296, 48, 85, 21}, false);
    formatStepLabel =
        Make<QLabel>(this, "formatStepLabel", {4, 84, 202, 15}, tr("2.保存形式を指定してください"));
    jpegRadio = Make<QRadioButton>(this, "jpegRadio", {20, 108, 189, 17}, "&JPEG");
    jpegRadio->setChecked(true);
    qualityLabel = MakeReadOut(this, "qualityLabel", {36, 132, 45, 15});
    // ShowQuality runs only on valueChanged, so until the first change the label shows just its
    // caption.
    SetFittedText(qualityLabel, tr("圧縮率"));  // until the quality is first changed
    qualitySlider = MakeQualitySlider(this, {136, 128, 257, 21});
    bmpRadio = Make<QRadioButton>(this, "bmpRadio", {20, 160, 189, 17}, tr("&Windowsビットマップ"));
    intervalStepLabel = Make<QLabel>(this, "intervalStepLabel", {4, 188, 202, 15},
                                     tr("3.撮影間隔を指定してください"));
    intervalLabel = MakeReadOut(this, "intervalLabel", {36, 212, 15, 15});
    intervalSlider =
        MakeTrackBar(this, "intervalSlider", {132, 212, 257, 17}, torv::MinIntervalSeconds,
                     torv::MaxIntervalSeconds, torv::DefaultIntervalSeconds, 60);
    for (QSlider* bar : {qualitySlider, intervalSlider}) SetThumbLength(bar, ThumbPixels);
    statusLabel = MakeReadOut(this, "statusLabel", {20, 244, 377, 40});
    statusLabel->setFont(JapaneseFont(12, false));
    statusLabel->setWordWrap(true);
    statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    startStopButton = MakeRunButton(this, "startStopButton", {308, 292, 89, 29},
                                    QString::fromUtf8(torv::JobText(torv::StartShootingText)));
    stepTimer = new QTimer(this);
    stepTimer->setObjectName("stepTimer");

    // Buddies let each label's mnemonic move focus to the control it describes.
    folderStepLabel->setBuddy(directoryEdit);
    qualityLabel->setBuddy(qualitySlider);
    intervalStepLabel->setBuddy(intervalSlider);
    SetTabOrder({directoryEdit, browseButton, jpegRadio, qualitySlider, bmpRadio, intervalSlider,
                 startStopButton});

    connect(browseButton, &QPushButton::clicked, this, &IntervalDialog::OnBrowse);
    connect(jpegRadio, &QRadioButton::clicked, this, &IntervalDialog::OnFormatChosen);
    connect(bmpRadio, &QRadioButton::clicked, this, &IntervalDialog::OnFormatChosen);
    connect(qualitySlider, &QSlider::valueChanged, this, &IntervalDialog::OnQualityChanged);
    connect(intervalSlider, &QSlider::valueChanged, this, &IntervalDialog::OnIntervalChanged);
    connect(startStopButton, &QPushButton::clicked, this, &IntervalDialog::OnStartStop);
    connect(stepTimer, &QTimer::timeout, this, &IntervalDialog::OnStep);

    // Called once by hand, because valueChanged has not fired, so the read-out shows the default
    // number of seconds.
    OnIntervalChanged();
}

IntervalDialog::~IntervalDialog() = default;

void IntervalDialog::OnBrowse() { ChooseDirectory(this, selectFolder, directoryEdit); }

void IntervalDialog::OnFormatChosen() { qualitySlider->setEnabled(jpegRadio->isChecked()); }

void IntervalDialog::OnQualityChanged() { ShowQuality(qualityLabel, qualitySlider); }

void IntervalDialog::OnIntervalChanged() {
    SetFittedText(intervalLabel, tr("%1秒").arg(intervalSlider->value()));
}

void IntervalDialog::OnStartStop() {
    run_.StartStop();
    // An active timer after StartStop means a run has just begun; a stop keeps the last status
    // text.
    if (stepTimer->isActive()) statusLabel->clear();  // a new run starts with no news
}

void IntervalDialog::OnStep() {
    // A further expiry inside this step's event processing is no step of its own.
    const bool inner = std::exchange(stepping_, true);
    std::optional<WaitNotice> notice;
    if (ownServices_ && !inner)
        notice.emplace(
            *ownServices_, [this] { return statusLabel; }, SetPlainText);
    // Stays Overlapping only if the lambda never assigns it.
    torv::StepOutcome outcome = torv::StepOutcome::Overlapping;
    RunOffWindowThread([&] { outcome = run_.Step(); });
    // Ends the notice as soon as the step returns, before the outcome is stored.
    notice.reset();
    lastStep_ = outcome;
    stepping_ = inner;
    // Only the outermost step carries out a close that done deferred, and the exchange makes it
    // happen once. It calls QDialog::done directly because done has already stopped the run, and
    // the result is Rejected whatever result was first asked for.
    if (!stepping_ && std::exchange(closeRequested_, false)) QDialog::done(QDialog::Rejected);
}

void IntervalDialog::done(int result) {
    // The run is stopped at once even when the close itself must wait. For example, Escape during
    // a step stops the run, sets closeRequested_ and returns; OnStep then closes the dialog.
    OnClose();
    if (stepping_) {
        closeRequested_ = true;
        return;
    }
    QDialog::done(result);
}

void IntervalDialog::OnClose() { run_.Stop(); }

// Asked once the dialog is up and answering, not while it is being shown.
void IntervalDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A zero-delay single shot queues ShowRoom behind the rest of the show processing.
    QTimer::singleShot(0, this, &IntervalDialog::ShowRoom);
}

// Every picture stays in the camera and a run ends once it holds 127: what is left of
// that is known before the run starts. Asked off the window thread, as the camera may
// be kept by another process for a while.
void IntervalDialog::ShowRoom() {
    // Skipped if the dialog was hidden in the meantime or a run has started; a count of -1 means
    // no answer.
    if (!isVisible() || stepTimer->isActive()) return;
    int count = -1;
    RunOffWindowThread([&] {
        // The library and the camera object are released inside the lambda, before control returns
        // to the window thread.
        const std::unique_ptr<torv::CameraPort> camera = services_.LoadCameraLibrary();
        if (camera && camera->IsPresent()) count = camera->PictureCount();
    });
    // Checked again because a run may have started while the query ran and events were still
    // processed.
    if (count < 0 || stepTimer->isActive()) return;
    statusLabel->setText(
        tr("カメラの画像は%1枚です。あと%2枚撮影できます").arg(count).arg(torv::CameraRoom(count)));
}

bool IntervalDialog::TimerEnabled() { return stepTimer->isActive(); }

// The run state is the timer's: a stop also ends the wait of a step for the hand-over.
void IntervalDialog::SetTimerEnabled(bool enabled) {
    if (enabled) {
        stepTimer->start();
        // Resume and Stop go only to services this dialog owns; passed-in services are left to
        // their owner.
        if (ownServices_) ownServices_->Resume();
    } else {
        stepTimer->stop();
        if (ownServices_) ownServices_->Stop();
    }
}

void IntervalDialog::SetTimerInterval(std::chrono::milliseconds interval) {
    stepTimer->setInterval(interval);
}

void IntervalDialog::SetInputsEnabled(bool enabled) {
    // The start/stop button is left out, so a running shoot can still be stopped.
    for (QWidget* input : std::initializer_list<QWidget*>{
             directoryEdit, jpegRadio, bmpRadio, qualitySlider, intervalSlider, browseButton})
        input->setEnabled(enabled);
}

void IntervalDialog::SetStartCaption(const std::string& text) {
    startStopButton->setText(QString::fromStdString(text));
}

void IntervalDialog::SetCaption(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

// QColor built from a QRgb is opaque, so only the low 24 bits matter.
void IntervalDialog::SetFontColour(uint32_t rgb) { SetTextColour(this, QColor(QRgb(rgb))); }

std::string IntervalDialog::Directory() { return directoryEdit->text().toStdString(); }
bool IntervalDialog::JpegChosen() { return jpegRadio->isChecked(); }
int IntervalDialog::Quality() { return qualitySlider->value(); }
int IntervalDialog::IntervalSeconds() { return intervalSlider->value(); }

void IntervalDialog::OpenShootingWindow() {
    // Assigning destroys any window from an earlier OpenShootingWindow.
    shooting_ = std::make_unique<ShootingWindow>(this);
    shooting_->show();
}

void IntervalDialog::SetShootingLabel(const std::string& text) {
    // Needs OpenShootingWindow to have run, and CloseShootingWindow not to have run since, because
    // shooting_ is dereferenced here.
    shooting_->SetStatusText(QString::fromStdString(text));
}

void IntervalDialog::ShowShootingPicture(const torv::Picture& picture) {
    shooting_->SetPicture(ToImage(picture));
}

void IntervalDialog::CloseShootingWindow() { shooting_.reset(); }

// The run is on a thread of its own: this thread processes its events all along.
void IntervalDialog::ProcessEvents() {}

void IntervalDialog::ShowMessage(const std::string& text) {
    showMessage(this, QString::fromStdString(text), QMessageBox::Warning);
}

void IntervalDialog::PictureSaved(int, const std::filesystem::path& file) {
    // Shows only the last path component after the fixed text: /pics/a.jpg gives "a.jpg". The
    // index is ignored.
    ShowStatus(torv::JobText(torv::PictureSavedText) + file.filename().string());
}

void IntervalDialog::ShowStatus(const std::string& text) {
    statusLabel->setText(QString::fromStdString(text));
}

}  // namespace torv::gui

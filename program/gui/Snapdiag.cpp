/*
 * Lays out the interval-shooting dialog and forwards the start button and each timer tick to the
 * IntervalShooting object run_. run_ drives the dialog back through the overridden view methods:
 * it arms and times the QTimer, greys inputs, sets captions and colours, and opens and fills the
 * shooting window. Any close of the dialog stops the run first. The shooting-window methods need
 * OpenShootingWindow to have created snapping_.
 */
#include "Snapdiag.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "ActionControls.h"
#include "SelectFolder.h"
#include "Snappingfrm.h"
#include "SystemServices.h"
#include "WindowStyle.h"

using namespace torv::gui;

namespace {

// Creates the owned services only when none were given, and returns a reference to whichever is
// used.
torv::JobServices& ServicesOf(torv::JobServices* given, std::unique_ptr<torv::JobServices>& own) {
    if (given != nullptr) return *given;
    own = std::make_unique<torv::SystemServices>();
    return *own;
}

}  // namespace

// ServicesOf writes ownServices_ while run_ is built, which works because ownServices_ is declared
// before run_.
TSnapDialog::TSnapDialog(torv::JobServices* services)
    : selectFolder(SelectFolder),
      showMessage(ShowMessageBox),
      run_(ServicesOf(services, ownServices_), *this) {
    MakeActionDialog(this, "SnapDialog", 406, 326);

    Label1 = Make<QLabel>(this, "Label1", {4, 8, 119, 15}, "連続撮影をします");
    Label2 = Make<QLabel>(this, "Label2", {4, 28, 322, 15},
                          "1.参照を押して画像の保存先を指定してください");
    DirectoryEdit = MakeDirectoryEdit(this, {32, 48, 257, 21}, 15);
    ReferButton = MakeReferButton(this, {296, 48, 85, 21}, false);
    Label3 = Make<QLabel>(this, "Label3", {4, 84, 202, 15}, "2.保存形式を指定してください");
    JpegCheck = Make<QRadioButton>(this, "JpegCheck", {20, 108, 189, 17}, "JPEG");
    JpegCheck->setChecked(true);
    CompressLabel = MakeReadOut(this, "CompressLabel", {36, 132, 45, 15});
    CompressLabel->setText("圧縮率");  // until the quality is first changed
    JpegTrackBar = MakeQualityTrackBar(this, {136, 128, 257, 21});
    BmpCheck = Make<QRadioButton>(this, "BmpCheck", {20, 160, 189, 17}, "Windowsビットマップ");
    Label4 = Make<QLabel>(this, "Label4", {4, 188, 202, 15}, "3.撮影間隔を指定してください");
    IntervalLabel = MakeReadOut(this, "IntervalLabel", {36, 212, 15, 15});
    IntervalTrackBar =
        MakeTrackBar(this, "IntervalTrackBar", {132, 212, 257, 17}, torv::MinIntervalSeconds,
                     torv::MaxIntervalSeconds, torv::DefaultIntervalSeconds);
    // Both sliders get the same thumb length.
    for (QSlider* bar : {JpegTrackBar, IntervalTrackBar}) SetThumbLength(bar, ThumbPixels);
    StartButton = MakeRunButton(this, "StartButton", {308, 292, 89, 29}, "撮影開始");
    // Parented to the dialog so it is deleted with it. Its interval and running state are set only
    // through SetTimerInterval and SetTimerEnabled.
    Timer = new QTimer(this);
    Timer->setObjectName("Timer");

    setTabOrder(DirectoryEdit, JpegCheck);
    setTabOrder(JpegCheck, JpegTrackBar);
    setTabOrder(JpegTrackBar, BmpCheck);
    setTabOrder(BmpCheck, IntervalTrackBar);
    setTabOrder(IntervalTrackBar, StartButton);

    connect(ReferButton, &QPushButton::clicked, this, &TSnapDialog::ReferButtonClick);
    connect(JpegCheck, &QRadioButton::clicked, this, &TSnapDialog::JpegCheckClick);
    connect(BmpCheck, &QRadioButton::clicked, this, &TSnapDialog::JpegCheckClick);
    connect(JpegTrackBar, &QSlider::valueChanged, this, &TSnapDialog::JpegTrackBarChange);
    connect(IntervalTrackBar, &QSlider::valueChanged, this, &TSnapDialog::IntervalTrackBarChange);
    connect(StartButton, &QPushButton::clicked, this, &TSnapDialog::StartButtonClick);
    connect(Timer, &QTimer::timeout, this, &TSnapDialog::TimerTimer);

    // Fills the interval read-out from the slider's default. The quality read-out keeps its
    // placeholder text until its slider moves.
    IntervalTrackBarChange();
}

TSnapDialog::~TSnapDialog() = default;

void TSnapDialog::ReferButtonClick() { ChooseDirectory(this, selectFolder, DirectoryEdit); }

void TSnapDialog::JpegCheckClick() { JpegTrackBar->setEnabled(JpegCheck->isChecked()); }

void TSnapDialog::JpegTrackBarChange() { ShowQuality(CompressLabel, JpegTrackBar); }

void TSnapDialog::IntervalTrackBarChange() {
    // A slider value of 5, for example, shows as "5秒".
    SetFittedText(IntervalLabel, QString("%1秒").arg(IntervalTrackBar->value()));
}

// run_ decides whether this click starts or stops a run.
void TSnapDialog::StartButtonClick() { run_.StartStop(); }

// Each timeout drives one step, and its outcome is kept for LastStep().
void TSnapDialog::TimerTimer() { lastStep_ = run_.Step(); }

// The run is stopped before the dialog is hidden, whichever close path called done().
void TSnapDialog::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TSnapDialog::FormClose() { run_.Stop(); }

bool TSnapDialog::TimerEnabled() { return Timer->isActive(); }

void TSnapDialog::SetTimerEnabled(bool enabled) {
    if (enabled) {
        // start() uses the interval most recently given to SetTimerInterval.
        Timer->start();
    } else {
        Timer->stop();
    }
}

void TSnapDialog::SetTimerInterval(std::chrono::milliseconds interval) {
    Timer->setInterval(interval);
}

// StartButton is not in the list, so it stays clickable while the other inputs are off.
void TSnapDialog::SetInputsEnabled(bool enabled) {
    for (QWidget* input : std::initializer_list<QWidget*>{
             DirectoryEdit, JpegCheck, BmpCheck, JpegTrackBar, IntervalTrackBar, ReferButton})
        input->setEnabled(enabled);
}

void TSnapDialog::SetStartCaption(const std::string& text) {
    StartButton->setText(QString::fromStdString(text));
}

void TSnapDialog::SetCaption(const std::string& text) {
    setWindowTitle(QString::fromStdString(text));
}

// rgb is taken as 0xRRGGBB; any alpha byte is ignored by QColor(QRgb).
void TSnapDialog::SetFontColour(uint32_t rgb) { SetTextColour(this, QColor(QRgb(rgb))); }

std::string TSnapDialog::Directory() { return DirectoryEdit->text().toStdString(); }
bool TSnapDialog::JpegChosen() { return JpegCheck->isChecked(); }
int TSnapDialog::Quality() { return JpegTrackBar->value(); }
int TSnapDialog::IntervalSeconds() { return IntervalTrackBar->value(); }

void TSnapDialog::OpenShootingWindow() {
    // Replacing snapping_ destroys any earlier shooting window.
    snapping_ = std::make_unique<TSnappingForm>(this);
    snapping_->show();
}

// Valid only while snapping_ exists, between OpenShootingWindow and CloseShootingWindow, as is
// ShowShootingPicture.
void TSnapDialog::SetShootingLabel(const std::string& text) {
    snapping_->SetLabelText(QString::fromStdString(text));
}

void TSnapDialog::ShowShootingPicture(const torv::Picture& picture) {
    snapping_->SetPicture(ToImage(picture));
}

// Destroying the window is the only way it goes away, since its reject() does nothing.
void TSnapDialog::CloseShootingWindow() { snapping_.reset(); }

void TSnapDialog::ProcessEvents() { QCoreApplication::processEvents(); }

void TSnapDialog::ShowMessage(const std::string& text) {
    showMessage(this, QString::fromStdString(text));
}

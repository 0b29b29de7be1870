#include "Snapdiag.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "SelectFolder.h"
#include "Snappingfrm.h"
#include "WindowStyle.h"

using namespace torv::gui;

namespace {

torv::JobServices& ServicesOf(torv::JobServices* given, std::unique_ptr<torv::JobServices>& own) {
    if (given != nullptr) return *given;
    own = std::make_unique<torv::SystemServices>();
    return *own;
}

}  // namespace

TSnapDialog::TSnapDialog(torv::JobServices* services)
    : selectFolder(SelectFolder),
      showMessage(ShowMessageBox),
      run_(ServicesOf(services, ownServices_), *this) {
    setObjectName("SnapDialog");
    setWindowTitle("torvtool");
    MakeFixedDialog(this, 406, 326);
    SetBackground(this, Qt::white);
    setFont(JapaneseFont(15, true));
    SetFontColour(torv::IdleFontColour);

    Label1 = Make<QLabel>(this, "Label1", 4, 8, 119, 15);
    Label1->setText("連続撮影をします");
    Label2 = Make<QLabel>(this, "Label2", 4, 28, 322, 15);
    Label2->setText("1.参照を押して画像の保存先を指定してください");
    DirectoryEdit = Make<QLineEdit>(this, "DirectoryEdit", 32, 48, 257, 21);
    DirectoryEdit->setReadOnly(true);
    DirectoryEdit->setFrame(false);
    DirectoryEdit->setFont(JapaneseFont(15, false));
    SetTextColour(DirectoryEdit, Qt::black);
    ReferButton = Make<QPushButton>(this, "ReferButton", 296, 48, 85, 21);
    ReferButton->setText("参照...");
    MakeLinkButton(ReferButton, JapaneseFont(15, true));
    ReferButton->setFocusPolicy(Qt::NoFocus);
    Label3 = Make<QLabel>(this, "Label3", 4, 84, 202, 15);
    Label3->setText("2.保存形式を指定してください");
    JpegCheck = Make<QRadioButton>(this, "JpegCheck", 20, 108, 189, 17);
    JpegCheck->setText("JPEG");
    JpegCheck->setChecked(true);
    CompressLabel = Make<QLabel>(this, "CompressLabel", 36, 132, 45, 15);
    CompressLabel->setText("圧縮率");
    CompressLabel->setFont(JapaneseFont(15, false));
    SetTextColour(CompressLabel, Qt::black);
    JpegTrackBar = MakeTrackBar(this, "JpegTrackBar", {136, 128, 257, 21}, 1, 100, 90);
    JpegTrackBar->setToolTip("圧縮率は高いほうが高画質ですがファイルサイズが大きくなります");
    BmpCheck = Make<QRadioButton>(this, "BmpCheck", 20, 160, 189, 17);
    BmpCheck->setText("Windowsビットマップ");
    Label4 = Make<QLabel>(this, "Label4", 4, 188, 202, 15);
    Label4->setText("3.撮影間隔を指定してください");
    IntervalLabel = Make<QLabel>(this, "IntervalLabel", 36, 212, 15, 15);
    IntervalLabel->setFont(JapaneseFont(15, false));
    SetTextColour(IntervalLabel, Qt::black);
    IntervalTrackBar = MakeTrackBar(this, "IntervalTrackBar", {132, 212, 257, 17}, 10, 6800, 20);
    StartButton = Make<QPushButton>(this, "StartButton", 308, 292, 89, 29);
    StartButton->setText("撮影開始");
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

    DirectoryEdit->setText(QCoreApplication::applicationDirPath());
    IntervalTrackBarChange();
}

TSnapDialog::~TSnapDialog() = default;

void TSnapDialog::ReferButtonClick() {
    const QString chosen = selectFolder(this);
    if (!chosen.isEmpty()) DirectoryEdit->setText(chosen);
}

void TSnapDialog::JpegCheckClick() { JpegTrackBar->setEnabled(JpegCheck->isChecked()); }

void TSnapDialog::JpegTrackBarChange() {
    SetFittedText(CompressLabel, QString("圧縮率：%1%").arg(JpegTrackBar->value()));
}

void TSnapDialog::IntervalTrackBarChange() {
    SetFittedText(IntervalLabel, QString("%1秒").arg(IntervalTrackBar->value()));
}

void TSnapDialog::StartButtonClick() { run_.StartStop(); }

void TSnapDialog::TimerTimer() { lastStep_ = run_.Step(); }

void TSnapDialog::done(int result) {
    FormClose();
    QDialog::done(result);
}

void TSnapDialog::FormClose() { run_.Stop(); }

bool TSnapDialog::TimerEnabled() { return Timer->isActive(); }

void TSnapDialog::SetTimerEnabled(bool enabled) {
    if (enabled) {
        Timer->start();
    } else {
        Timer->stop();
    }
}

void TSnapDialog::SetTimerInterval(std::chrono::milliseconds interval) { Timer->setInterval(interval); }

void TSnapDialog::SetInputsEnabled(bool enabled) {
    for (QWidget* input : std::initializer_list<QWidget*>{DirectoryEdit, JpegCheck, BmpCheck,
                                                          JpegTrackBar, IntervalTrackBar, ReferButton})
        input->setEnabled(enabled);
}

void TSnapDialog::SetStartCaption(const std::string& text) {
    StartButton->setText(QString::fromStdString(text));
}

void TSnapDialog::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void TSnapDialog::SetFontColour(uint32_t rgb) { SetTextColour(this, QColor(QRgb(rgb))); }

std::string TSnapDialog::Directory() { return DirectoryEdit->text().toStdString(); }
bool TSnapDialog::JpegChosen() { return JpegCheck->isChecked(); }
int TSnapDialog::Quality() { return JpegTrackBar->value(); }
int TSnapDialog::IntervalSeconds() { return IntervalTrackBar->value(); }

void TSnapDialog::OpenShootingWindow() {
    snapping_ = std::make_unique<TSnappingForm>(this);
    snapping_->show();
}

void TSnapDialog::SetShootingLabel(const std::string& text) {
    snapping_->SetLabelText(QString::fromStdString(text));
}

void TSnapDialog::ShowShootingPicture(const torv::Picture& picture) {
    snapping_->SetPicture(ToImage(picture));
}

void TSnapDialog::CloseShootingWindow() { snapping_.reset(); }

void TSnapDialog::ProcessEvents() { QCoreApplication::processEvents(); }

void TSnapDialog::ShowMessage(const std::string& text) {
    showMessage(this, QString::fromStdString(text));
}

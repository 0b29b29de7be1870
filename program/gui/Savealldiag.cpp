#include "Savealldiag.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "Progressdiag.h"
#include "SelectFolder.h"
#include "WindowStyle.h"

using namespace torv::gui;

namespace {

std::unique_ptr<torv::JobServices> OwnServicesUnless(torv::JobServices* given) {
    if (given != nullptr) return nullptr;
    return std::make_unique<torv::SystemServices>();
}

}  // namespace

TSaveAllDialog::TSaveAllDialog(torv::JobServices* services)
    : selectFolder(SelectFolder),
      showMessage(ShowMessageBox),
      ownServices_(OwnServicesUnless(services)),
      services_(services != nullptr ? *services : *ownServices_) {
    setObjectName("SaveAllDialog");
    setWindowTitle("torvtool");
    MakeFixedDialog(this, 433, 401);
    SetBackground(this, Qt::white);
    setFont(JapaneseFont(15, true));
    SetTextColour(this, Qt::black);

    Label1 = Make<QLabel>(this, "Label1", 8, 8, 187, 15);
    Label1->setText("カメラ内の画像を保存します");
    Label2 = Make<QLabel>(this, "Label2", 8, 40, 299, 15);
    Label2->setText("1.参照ボタンを押し保存先を指定してください");
    DirectoryEdit = Make<QLineEdit>(this, "DirectoryEdit", 24, 60, 305, 19);
    DirectoryEdit->setReadOnly(true);
    DirectoryEdit->setFrame(false);
    DirectoryEdit->setFont(JapaneseFont(13, false));
    SetTextColour(DirectoryEdit, Qt::black);
    ReferButton = Make<QPushButton>(this, "ReferButton", 336, 60, 57, 21);
    ReferButton->setText("参照...");
    MakeLinkButton(ReferButton, JapaneseFont(15, true, true));
    Label3 = Make<QLabel>(this, "Label3", 8, 96, 201, 15);
    Label3->setText("2.保存形式を指定してください");
    JpegCheck = Make<QRadioButton>(this, "JpegCheck", 20, 116, 189, 17);
    JpegCheck->setText("JPEG");
    JpegCheck->setChecked(true);
    CompressLabel = Make<QLabel>(this, "CompressLabel", 36, 140, 45, 15);
    CompressLabel->setFont(JapaneseFont(15, false));
    SetTextColour(CompressLabel, Qt::black);
    JpegTrackBar = MakeTrackBar(this, "JpegTrackBar", {120, 136, 273, 21}, 1, 100, 90);
    JpegTrackBar->setToolTip("圧縮率は高いほうが高画質ですがファイルサイズが大きくなります");
    BmpCheck = Make<QRadioButton>(this, "BmpCheck", 20, 168, 189, 17);
    BmpCheck->setText("Windowsビットマップ");
    Display = Make<QLabel>(this, "Display", 20, 196, 160, 120);
    Display->setScaledContents(true);
    AutoFixCheck = Make<QCheckBox>(this, "AutoFixCheck", 16, 328, 121, 25);
    AutoFixCheck->setText("自動階調補正");
    SaturationCheck = Make<QCheckBox>(this, "SaturationCheck", 144, 328, 121, 25);
    SaturationCheck->setText("彩度強化");
    VSXGACheck = Make<QCheckBox>(this, "VSXGACheck", 248, 328, 121, 25);
    VSXGACheck->setText("擬似SXGA");
    ExecuteButton = Make<QPushButton>(this, "ExecuteButton", 296, 368, 101, 25);
    ExecuteButton->setText("実行");

    setTabOrder(DirectoryEdit, BmpCheck);
    setTabOrder(BmpCheck, JpegCheck);
    setTabOrder(JpegCheck, JpegTrackBar);
    setTabOrder(JpegTrackBar, ExecuteButton);
    setTabOrder(ExecuteButton, AutoFixCheck);
    setTabOrder(AutoFixCheck, SaturationCheck);
    setTabOrder(SaturationCheck, VSXGACheck);
    ReferButton->setFocusPolicy(Qt::NoFocus);  // a speed button takes no focus

    connect(JpegCheck, &QRadioButton::clicked, this, &TSaveAllDialog::BmpCheckClick);
    connect(BmpCheck, &QRadioButton::clicked, this, &TSaveAllDialog::BmpCheckClick);
    connect(JpegTrackBar, &QSlider::valueChanged, this, &TSaveAllDialog::JpegTrackBarChange);
    connect(ReferButton, &QPushButton::clicked, this, &TSaveAllDialog::ReferButtonClick);
    connect(ExecuteButton, &QPushButton::clicked, this, &TSaveAllDialog::ExecuteButtonClick);

    DirectoryEdit->setText(QCoreApplication::applicationDirPath());
    JpegTrackBarChange();
}

TSaveAllDialog::~TSaveAllDialog() = default;

void TSaveAllDialog::BmpCheckClick() { JpegTrackBar->setEnabled(JpegCheck->isChecked()); }

void TSaveAllDialog::JpegTrackBarChange() {
    SetFittedText(CompressLabel, QString("圧縮率：%1%").arg(JpegTrackBar->value()));
}

void TSaveAllDialog::ReferButtonClick() {
    const QString chosen = selectFolder(this);
    if (!chosen.isEmpty()) DirectoryEdit->setText(chosen);
}

void TSaveAllDialog::ExecuteButtonClick() {
    running_ = true;
    closeRequested_ = false;
    lastResult_ = torv::RunSaveAll(services_, *this);
    running_ = false;
}

void TSaveAllDialog::done(int result) {
    if (running_) closeRequested_ = true;
    QDialog::done(result);
}

void TSaveAllDialog::ShowMessage(const std::string& text) {
    showMessage(this, QString::fromStdString(text));
}

void TSaveAllDialog::OpenProgress() {
    progress_ = std::make_unique<TProgressDialog>(this);
    progress_->show();
}

void TSaveAllDialog::SetProgressLabel(const std::string& text) {
    progress_->SetLabelText(QString::fromStdString(text));
}

void TSaveAllDialog::SetProgressMaximum(int maximum) { progress_->ProgressBar->setMaximum(maximum); }

void TSaveAllDialog::SetProgressPosition(int position) { progress_->ProgressBar->setValue(position); }

void TSaveAllDialog::CloseProgress() { progress_.reset(); }

void TSaveAllDialog::SetInputsEnabled(bool enabled) {
    for (QWidget* input : std::initializer_list<QWidget*>{DirectoryEdit, JpegCheck, BmpCheck,
                                                          JpegTrackBar, ExecuteButton, ReferButton})
        input->setEnabled(enabled);
}

std::string TSaveAllDialog::Directory() { return DirectoryEdit->text().toStdString(); }
bool TSaveAllDialog::JpegChosen() { return JpegCheck->isChecked(); }
int TSaveAllDialog::Quality() { return JpegTrackBar->value(); }
bool TSaveAllDialog::ToneCorrectionChosen() { return AutoFixCheck->isChecked(); }
bool TSaveAllDialog::SaturationChosen() { return SaturationCheck->isChecked(); }
bool TSaveAllDialog::PseudoSxgaChosen() { return VSXGACheck->isChecked(); }

void TSaveAllDialog::ProcessEvents() { QCoreApplication::processEvents(); }

void TSaveAllDialog::ShowPreview(const torv::Picture& picture, const std::filesystem::path&) {
    Display->setPixmap(QPixmap::fromImage(ToImage(picture)));
}

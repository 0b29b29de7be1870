/*
 * Lays out the save-all dialog, keeps its controls consistent, and hands the dialog itself to
 * RunSaveAll as the view that the run reads choices from and reports through. The button click
 * runs the whole job synchronously on the window thread. ProcessEvents lets clicks and close
 * requests arrive during that run. done() only marks a close request while running_ is set. The
 * progress methods assume OpenProgress has made progress_, and CloseProgress discards it.
 */
#include "Savealldiag.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "ActionControls.h"
#include "Progressdiag.h"
#include "SelectFolder.h"
#include "SystemServices.h"
#include "WindowStyle.h"

using namespace torv::gui;

namespace {

// Returns an owned SystemServices only when the caller gave none, so exactly one of the two
// sources is ever used.
std::unique_ptr<torv::JobServices> OwnServicesUnless(torv::JobServices* given) {
    if (given != nullptr) return nullptr;
    return std::make_unique<torv::SystemServices>();
}

}  // namespace

// services_ dereferences ownServices_, so this relies on ownServices_ being declared before
// services_, since members are initialized in declaration order, not initializer order.
TSaveAllDialog::TSaveAllDialog(torv::JobServices* services)
    : selectFolder(SelectFolder),
      showMessage(ShowMessageBox),
      ownServices_(OwnServicesUnless(services)),
      services_(services != nullptr ? *services : *ownServices_) {
    MakeActionDialog(this, "SaveAllDialog", 433, 401);

    Label1 = Make<QLabel>(this, "Label1", {8, 8, 187, 15}, "カメラ内の画像を保存します");
    Label2 = Make<QLabel>(this, "Label2", {8, 40, 299, 15},
                          "1.参照ボタンを押し保存先を指定してください");
    DirectoryEdit = MakeDirectoryEdit(this, {24, 60, 305, 19}, 13);
    ReferButton = MakeReferButton(this, {336, 60, 57, 21}, true);
    Label3 = Make<QLabel>(this, "Label3", {8, 96, 201, 15}, "2.保存形式を指定してください");
    JpegCheck = Make<QRadioButton>(this, "JpegCheck", {20, 116, 189, 17}, "JPEG");
    JpegCheck->setChecked(true);
    CompressLabel = MakeReadOut(this, "CompressLabel", {36, 140, 45, 15});
    JpegTrackBar = MakeQualityTrackBar(this, {120, 136, 273, 21});
    BmpCheck = Make<QRadioButton>(this, "BmpCheck", {20, 168, 189, 17}, "Windowsビットマップ");
    Display = Make<QLabel>(this, "Display", {20, 196, 160, 120});
    Display->setScaledContents(true);
    AutoFixCheck = Make<QCheckBox>(this, "AutoFixCheck", {16, 328, 121, 25}, "自動階調補正");
    SaturationCheck = Make<QCheckBox>(this, "SaturationCheck", {144, 328, 121, 25}, "彩度強化");
    VSXGACheck = Make<QCheckBox>(this, "VSXGACheck", {248, 328, 121, 25}, "擬似SXGA");
    ExecuteButton = MakeRunButton(this, "ExecuteButton", {296, 368, 101, 25}, "実行");

    // The tab chain runs directory, BMP, JPEG, quality, run button, then the three option boxes;
    // the browse button is left out of it.
    setTabOrder(DirectoryEdit, BmpCheck);
    setTabOrder(BmpCheck, JpegCheck);
    setTabOrder(JpegCheck, JpegTrackBar);
    setTabOrder(JpegTrackBar, ExecuteButton);
    setTabOrder(ExecuteButton, AutoFixCheck);
    setTabOrder(AutoFixCheck, SaturationCheck);
    setTabOrder(SaturationCheck, VSXGACheck);

    // Both format buttons share one slot, which reads the JPEG button's state, so it gives the
    // same result whichever was clicked.
    connect(JpegCheck, &QRadioButton::clicked, this, &TSaveAllDialog::BmpCheckClick);
    connect(BmpCheck, &QRadioButton::clicked, this, &TSaveAllDialog::BmpCheckClick);
    connect(JpegTrackBar, &QSlider::valueChanged, this, &TSaveAllDialog::JpegTrackBarChange);
    connect(ReferButton, &QPushButton::clicked, this, &TSaveAllDialog::ReferButtonClick);
    connect(ExecuteButton, &QPushButton::clicked, this, &TSaveAllDialog::ExecuteButtonClick);

    // valueChanged fires only on a change, so the quality read-out is filled once here from the
    // slider's starting value.
    JpegTrackBarChange();
}

TSaveAllDialog::~TSaveAllDialog() = default;

// The quality slider is usable only while JPEG is the chosen format.
void TSaveAllDialog::BmpCheckClick() { JpegTrackBar->setEnabled(JpegCheck->isChecked()); }

void TSaveAllDialog::JpegTrackBarChange() { ShowQuality(CompressLabel, JpegTrackBar); }

void TSaveAllDialog::ReferButtonClick() { ChooseDirectory(this, selectFolder, DirectoryEdit); }

// The run blocks here until it returns its result. closeRequested_ is cleared first, so a close
// request from an earlier run cannot stop this one.
void TSaveAllDialog::ExecuteButtonClick() {
    running_ = true;
    closeRequested_ = false;
    lastResult_ = torv::RunSaveAll(services_, *this);
    running_ = false;
}

// During a run this only records the request before the normal close. The request is not acted on
// here.
void TSaveAllDialog::done(int result) {
    if (running_) closeRequested_ = true;
    QDialog::done(result);
}

void TSaveAllDialog::ShowMessage(const std::string& text) {
    showMessage(this, QString::fromStdString(text));
}

// Any earlier progress window is destroyed when progress_ is replaced.
void TSaveAllDialog::OpenProgress() {
    progress_ = std::make_unique<TProgressDialog>(this);
    progress_->show();
}

// Like the next two setters, valid only between OpenProgress and CloseProgress, while progress_ is
// non-null.
void TSaveAllDialog::SetProgressLabel(const std::string& text) {
    progress_->SetLabelText(QString::fromStdString(text));
}

void TSaveAllDialog::SetProgressMaximum(int maximum) {
    progress_->ProgressBar->setMaximum(maximum);
}

void TSaveAllDialog::SetProgressPosition(int position) {
    progress_->ProgressBar->setValue(position);
}

void TSaveAllDialog::CloseProgress() { progress_.reset(); }

// The three option check boxes are not in this list, so they stay usable while the other inputs
// are off.
void TSaveAllDialog::SetInputsEnabled(bool enabled) {
    for (QWidget* input : std::initializer_list<QWidget*>{DirectoryEdit, JpegCheck, BmpCheck,
                                                          JpegTrackBar, ExecuteButton, ReferButton})
        input->setEnabled(enabled);
}

// The text is returned as typed, converted to UTF-8, with no checking that the folder exists.
std::string TSaveAllDialog::Directory() { return DirectoryEdit->text().toStdString(); }
bool TSaveAllDialog::JpegChosen() { return JpegCheck->isChecked(); }
int TSaveAllDialog::Quality() { return JpegTrackBar->value(); }
bool TSaveAllDialog::ToneCorrectionChosen() { return AutoFixCheck->isChecked(); }
bool TSaveAllDialog::SaturationChosen() { return SaturationCheck->isChecked(); }
bool TSaveAllDialog::PseudoSxgaChosen() { return VSXGACheck->isChecked(); }

void TSaveAllDialog::ProcessEvents() { QCoreApplication::processEvents(); }

// The file path is ignored. The label's scaled contents stretch the picture to its 160 x 120.
void TSaveAllDialog::ShowPreview(const torv::Picture& picture, const std::filesystem::path&) {
    Display->setPixmap(QPixmap::fromImage(ToImage(picture)));
}

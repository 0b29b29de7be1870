#include "SaveAllDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "JobTexts.h"
#include "ProgressWindow.h"
#include "SelectFolder.h"
#include "WaitNotice.h"
#include "WindowServices.h"
#include "WindowStyle.h"

namespace torv::gui {

namespace {

std::unique_ptr<WindowServices> OwnServicesUnless(torv::JobServices* given) {
    if (given != nullptr) return nullptr;
    return std::make_unique<WindowServices>();
}

}  // namespace

SaveAllDialog::SaveAllDialog(torv::JobServices* services)
    : selectFolder(SelectFolder),
      showMessage(ShowMessageBox),
      programIsActive(ProgramIsActive),
      notifyDesktop(NotifyDesktop),
      ownServices_(OwnServicesUnless(services)),
      services_(services != nullptr ? *services : *ownServices_) {
    MakeActionDialog(this, "SaveAllDialog", 433, 401);

    titleLabel =
        Make<QLabel>(this, "titleLabel", {8, 8, 187, 15}, tr("カメラ内の画像を保存します"));
    folderStepLabel = Make<QLabel>(this, "folderStepLabel", {8, 40, 299, 15},
                                   tr("1.参照ボタンを押し保存先を指定してください"));
    directoryEdit = MakeDirectoryEdit(this, {24, 60, 305, 19}, 13);
    browseButton = MakeBrowseButton(this, {336, 60, 57, 21}, true);
    formatStepLabel =
        Make<QLabel>(this, "formatStepLabel", {8, 96, 201, 15}, tr("2.保存形式を指定してください"));
    jpegRadio = Make<QRadioButton>(this, "jpegRadio", {20, 116, 189, 17}, "&JPEG");
    jpegRadio->setChecked(true);
    qualityLabel = MakeReadOut(this, "qualityLabel", {36, 140, 45, 15});
    qualitySlider = MakeQualitySlider(this, {136, 136, 257, 21});
    bmpRadio = Make<QRadioButton>(this, "bmpRadio", {20, 168, 189, 17}, tr("&Windowsビットマップ"));
    previewLabel = Make<QLabel>(this, "previewLabel", {20, 196, 160, 120});
    previewLabel->setScaledContents(true);
    toneCorrectionCheck =
        Make<QCheckBox>(this, "toneCorrectionCheck", {16, 328, 121, 25}, tr("自動階調補正"));
    saturationCheck = Make<QCheckBox>(this, "saturationCheck", {144, 328, 121, 25}, tr("彩度強化"));
    pseudoSxgaCheck =
        Make<QCheckBox>(this, "pseudoSxgaCheck", {248, 328, 121, 25}, tr("擬似&SXGA"));
    runButton = MakeRunButton(this, "runButton", {296, 368, 101, 25}, tr("実行"));

    previewLabel->setAccessibleName(tr("プレビュー"));
    folderStepLabel->setBuddy(directoryEdit);
    qualityLabel->setBuddy(qualitySlider);
    SetTabOrder({directoryEdit, browseButton, jpegRadio, qualitySlider, bmpRadio,
                 toneCorrectionCheck, saturationCheck, pseudoSxgaCheck, runButton});

    connect(jpegRadio, &QRadioButton::clicked, this, &SaveAllDialog::OnFormatChosen);
    connect(bmpRadio, &QRadioButton::clicked, this, &SaveAllDialog::OnFormatChosen);
    connect(qualitySlider, &QSlider::valueChanged, this, &SaveAllDialog::OnQualityChanged);
    connect(browseButton, &QPushButton::clicked, this, &SaveAllDialog::OnBrowse);
    connect(runButton, &QPushButton::clicked, this, &SaveAllDialog::OnRun);

    OnQualityChanged();
}

SaveAllDialog::~SaveAllDialog() = default;

void SaveAllDialog::OnFormatChosen() { qualitySlider->setEnabled(jpegRadio->isChecked()); }

void SaveAllDialog::OnQualityChanged() { ShowQuality(qualityLabel, qualitySlider); }

void SaveAllDialog::OnBrowse() { ChooseDirectory(this, selectFolder, directoryEdit); }

void SaveAllDialog::OnRun() {
    // The button stays usable while the run waits for the camera, before its progress.
    if (running_) return;
    running_ = true;
    closeRequested_ = false;
    endNotified_ = false;
    watchedAtEnd_.reset();
    std::optional<WaitNotice> notice;
    if (ownServices_) {
        ownServices_->Resume();
        notice.emplace(
            *ownServices_, [this] { return progress_ ? progress_->statusLabel : nullptr; },
            SetFittedText);
    }
    // Each picture is written while the next one crosses the camera's link, as torv does.
    RunOffWindowThread([this] {
        lastResult_ = torv::RunSaveAll(services_, windowView_, torv::PictureSelection::All,
                                       torv::PictureWriting::BesideNextFetch);
    });
    notice.reset();
    running_ = false;
    const std::string saved =
        torv::SavedPicturesText(lastResult_.saved, lastResult_.count, lastResult_.folder);
    if (lastResult_.outcome == torv::SaveAllOutcome::Finished) {
        NotifyEndIfUnseen(saved);
        // A camera that stopped answering mid-run is passed over, never passed over in
        // silence.
        if (lastResult_.saved < lastResult_.count)
            showMessage(this, QString::fromStdString(saved), QMessageBox::Warning);
    }
    if (lastResult_.outcome == torv::SaveAllOutcome::Stopped) {
        NotifyEndIfUnseen(saved);
        showMessage(this, QString::fromStdString(saved), QMessageBox::Information);
    }
    if (closeRequested_) QDialog::done(QDialog::Rejected);
}

void SaveAllDialog::done(int result) {
    if (running_) {
        closeRequested_ = true;
        if (ownServices_) ownServices_->Stop();
        return;
    }
    QDialog::done(result);
}

void SaveAllDialog::NotifyEndIfUnseen(const std::string& text) {
    if (!watchedAtEnd_) watchedAtEnd_ = programIsActive();
    if (endNotified_ || *watchedAtEnd_) return;
    endNotified_ = true;
    notifyDesktop(tr("カメラの画像の保存が終わりました"), QString::fromStdString(text));
}

// Every message of a run from this dialog ends that run.
void SaveAllDialog::ShowMessage(const std::string& text) {
    NotifyEndIfUnseen(text);
    showMessage(this, QString::fromStdString(text), QMessageBox::Warning);
}

void SaveAllDialog::OpenProgress() {
    progress_ = std::make_unique<ProgressWindow>(this);
    progress_->show();
}

void SaveAllDialog::SetProgressLabel(const std::string& text) {
    progress_->SetStatusText(QString::fromStdString(text));
}

void SaveAllDialog::SetProgressMaximum(int maximum) { progress_->progressBar->setMaximum(maximum); }

void SaveAllDialog::SetProgressPosition(int position) {
    progress_->progressBar->setValue(position);
}

void SaveAllDialog::PictureBegins(int, int, std::optional<double> secondsLeft) {
    progress_->timeLeftLabel->setText(
        secondsLeft ? QString::fromStdString(torv::TimeLeftText(*secondsLeft)) : QString());
}

void SaveAllDialog::CloseProgress() {
    // Looked at while the progress window may still hold the focus: once it is gone,
    // no window of ours is active until the desktop hands the focus back.
    watchedAtEnd_ = programIsActive();
    progress_.reset();
}

void SaveAllDialog::SetInputsEnabled(bool enabled) {
    for (QWidget* input : std::initializer_list<QWidget*>{directoryEdit, jpegRadio, bmpRadio,
                                                          qualitySlider, runButton, browseButton})
        input->setEnabled(enabled);
}

std::string SaveAllDialog::Directory() { return directoryEdit->text().toStdString(); }
bool SaveAllDialog::JpegChosen() { return jpegRadio->isChecked(); }
int SaveAllDialog::Quality() { return qualitySlider->value(); }
bool SaveAllDialog::ToneCorrectionChosen() { return toneCorrectionCheck->isChecked(); }
bool SaveAllDialog::SaturationChosen() { return saturationCheck->isChecked(); }
bool SaveAllDialog::PseudoSxgaChosen() { return pseudoSxgaCheck->isChecked(); }

// The run is on a thread of its own: this thread processes its events all along.
void SaveAllDialog::ProcessEvents() {}

void SaveAllDialog::ShowPreview(const torv::Picture& picture, const std::filesystem::path&) {
    // Scaled once to the preview's own size, as the label would draw it: a 1280 x 960
    // picture is neither copied nor converted whole for the few pixels that show, while
    // the run waits for the preview before its next fetch.
    const qreal ratio = previewLabel->devicePixelRatioF();
    const QImage whole(picture.bytes.data(), picture.width, picture.height,
                       static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888);
    // Sampled down to twice the size first: smoothing the whole picture costs more than the
    // fetch it would hold up, for no difference at this size.
    const QSize size = previewLabel->size() * ratio;
    QPixmap shown =
        QPixmap::fromImage(whole.scaled(size * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                               .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    shown.setDevicePixelRatio(ratio);
    previewLabel->setPixmap(shown);
}

}  // namespace torv::gui

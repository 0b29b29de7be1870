// torvtool's save-all dialog against a real torv-camera, libVindel.so and files.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>

#include "CameraPictures.h"
#include "ImageFile.h"
#include "IntervalDialog.h"
#include "ProgressWindow.h"
#include "SaveAllDialog.h"
#include "StoppedLockHolder.h"
#include "WaitNotice.h"

namespace torv::testing {
namespace {

using gui::SaveAllDialog;

// A dialog of `Dialog` writing into a folder of the camera's runtime directory, its
// messages kept.
template <typename Dialog>
struct DialogAtCamera {
    explicit DialogAtCamera(EmulatorProcess& camera) {
        dialog.showMessage = [this](QWidget*, const QString& text, QMessageBox::Icon) {
            messages << text;
        };
        const std::filesystem::path output = camera.RuntimeDir() / "output";
        dialog.directoryEdit->setText(QString::fromStdString(output.string()));
    }
    Dialog dialog;
    QStringList messages;
};

// Does `act` once, from the window thread's events, when `line()` says the run waits.
class AtWaitNotice {
  public:
    AtWaitNotice(std::function<QLabel*()> line, std::function<void()> act) {
        QObject::connect(&window_, &QTimer::timeout, [this, line, act] {
            if (told || line() == nullptr || line()->text() != gui::WaitNotice::Text()) return;
            told = true;
            act();
        });
        window_.start(10);
    }
    bool told = false;

  private:
    QTimer window_;
};

TEST(DialogEndToEndTest, SaveAllDialogSavesEveryPictureAsDecoded) {
    EmulatorProcess camera;
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    DialogAtCamera<SaveAllDialog> saveAll(camera);
    saveAll.dialog.bmpRadio->click();
    saveAll.dialog.runButton->click();

    EXPECT_TRUE(saveAll.messages.isEmpty()) << saveAll.messages.join("; ").toStdString();
    const std::vector<std::filesystem::path> files = FilesIn(saveAll.dialog.LastResult().folder);
    ASSERT_EQ(files.size(), 2u);
    const std::vector<Picture> stored = DecodedStore(camera);
    for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(ReadImage(files[i]), stored[i]) << files[i];
}

// Another process keeps the hand-over lock while a save-all runs: the window thread
// goes on with its events, the progress window says the run is waiting, and closing the
// dialog ends the wait at once, as a stop after no picture.
TEST(DialogEndToEndTest, AHeldLockNeitherFreezesTheWindowsNorOutlastsTheStop) {
    EmulatorProcess camera;
    ASSERT_TRUE(camera.Start());
    TakePictures(2);
    const StoppedLockHolder holder(HandOverLockName);
    DialogAtCamera<SaveAllDialog> saveAll(camera);
    SaveAllDialog& dialog = saveAll.dialog;
    const AtWaitNotice stop(
        [&] { return dialog.Progress() ? dialog.Progress()->statusLabel : nullptr; },
        [&] { dialog.reject(); });
    dialog.runButton->click();

    EXPECT_TRUE(stop.told) << saveAll.messages.join("; ").toStdString();
    EXPECT_EQ(dialog.LastResult().outcome, SaveAllOutcome::Stopped);
    EXPECT_EQ(dialog.LastResult().saved, 0);
    EXPECT_EQ(saveAll.messages.size(), 1) << "only the count of pictures saved";
    EXPECT_TRUE(dialog.isHidden());
}

// The same for an interval step, whose stop button ends the run and the step's wait.
TEST(DialogEndToEndTest, TheStopButtonEndsAnIntervalStepsWaitForAHeldLock) {
    EmulatorProcess camera;
    ASSERT_TRUE(camera.Start());
    const StoppedLockHolder holder(HandOverLockName);
    DialogAtCamera<gui::IntervalDialog> interval(camera);
    gui::IntervalDialog& dialog = interval.dialog;
    dialog.startStopButton->click();
    const AtWaitNotice stop([&] { return dialog.statusLabel; },
                            [&] { dialog.startStopButton->click(); });
    dialog.OnStep();

    EXPECT_TRUE(stop.told);
    EXPECT_EQ(dialog.LastStep(), StepOutcome::Stopped);
    EXPECT_FALSE(dialog.stepTimer->isActive());
    EXPECT_TRUE(dialog.statusLabel->text().isEmpty()) << "the notice outlived the wait";
    EXPECT_TRUE(interval.messages.isEmpty());
}

}  // namespace
}  // namespace torv::testing

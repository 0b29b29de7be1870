#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "FakeJob.h"
#include "Mainfrm.h"
#include "Progressdiag.h"
#include "Savealldiag.h"
#include "Snapdiag.h"
#include "Snappingfrm.h"

namespace torv::testing {
namespace {

QColor TextColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

// Runs `check` at the first event processing of whatever runs next.
void AtNextEvents(std::function<void()> check) { QTimer::singleShot(0, std::move(check)); }

TEST(DialogTest, StartWithTheDesignDefaults) {
    TSaveAllDialog saveAll;
    TSnapDialog snap;
    const QString ownDirectory = QCoreApplication::applicationDirPath();
    EXPECT_EQ(saveAll.DirectoryEdit->text(), ownDirectory);
    EXPECT_EQ(snap.DirectoryEdit->text(), ownDirectory);
    EXPECT_EQ(saveAll.CompressLabel->text(), "圧縮率：90%");
    EXPECT_EQ(snap.CompressLabel->text(), "圧縮率");
    EXPECT_EQ(snap.IntervalLabel->text(), "20秒");
    for (QRadioButton* jpeg : {saveAll.JpegCheck, snap.JpegCheck}) EXPECT_TRUE(jpeg->isChecked());
    for (QCheckBox* box : {saveAll.AutoFixCheck, saveAll.SaturationCheck, saveAll.VSXGACheck})
        EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(saveAll.windowTitle(), "torvtool");
    EXPECT_EQ(saveAll.size(), QSize(433, 401));
    EXPECT_EQ(snap.size(), QSize(406, 326));
    EXPECT_EQ(saveAll.findChild<QSlider*>("JpegTrackBar"), saveAll.JpegTrackBar);
    EXPECT_FALSE(snap.Timer->isActive());
}

TEST(DialogTest, TrackBarReadOutsFollowThePositionToBothEnds) {
    TSaveAllDialog saveAll;
    TSnapDialog snap;
    struct Case {
        QSlider* bar;
        QLabel* label;
        int position;
        QString text;
    } cases[] = {
        {saveAll.JpegTrackBar, saveAll.CompressLabel, 1, "圧縮率：1%"},
        {saveAll.JpegTrackBar, saveAll.CompressLabel, 100, "圧縮率：100%"},
        {saveAll.JpegTrackBar, saveAll.CompressLabel, 0, "圧縮率：1%"},  // clamped to the range
        {snap.JpegTrackBar, snap.CompressLabel, 75, "圧縮率：75%"},
        {snap.IntervalTrackBar, snap.IntervalLabel, 10, "10秒"},
        {snap.IntervalTrackBar, snap.IntervalLabel, 6800, "6800秒"},
        {snap.IntervalTrackBar, snap.IntervalLabel, 300, "300秒"},
    };
    for (const Case& c : cases) {
        c.bar->setValue(c.position);
        EXPECT_EQ(c.label->text(), c.text);
    }
    // From the keyboard as well.
    QTest::keyClick(saveAll.JpegTrackBar, Qt::Key_Home);
    EXPECT_EQ(saveAll.CompressLabel->text(), "圧縮率：1%");
    QTest::keyClick(snap.IntervalTrackBar, Qt::Key_End);
    EXPECT_EQ(snap.IntervalLabel->text(), "6800秒");
}

TEST(DialogTest, FormatButtonsEnableTheQualityTrackBar) {
    TSaveAllDialog saveAll;
    TSnapDialog snap;
    for (auto [jpeg, bmp, bar] :
         {std::tuple{saveAll.JpegCheck, saveAll.BmpCheck, saveAll.JpegTrackBar},
          std::tuple{snap.JpegCheck, snap.BmpCheck, snap.JpegTrackBar}}) {
        bmp->click();
        EXPECT_FALSE(bar->isEnabled());
        EXPECT_FALSE(jpeg->isChecked());
        jpeg->click();
        EXPECT_TRUE(bar->isEnabled());
        EXPECT_EQ(bar->value(), 90);
    }
}

TEST(DialogTest, FolderSelectionKeepsTheDirectoryWhenCancelled) {
    struct Case {
        QString chosen, expected;
    } cases[] = {{"", "/before"}, {"/media/card", "/media/card"}, {"/", "/"}};
    for (const Case& c : cases) {
        TSaveAllDialog saveAll;
        TSnapDialog snap;
        QWidget* owners[2] = {};
        saveAll.selectFolder = [&](QWidget* owner) { return owners[0] = owner, c.chosen; };
        snap.selectFolder = [&](QWidget* owner) { return owners[1] = owner, c.chosen; };
        saveAll.DirectoryEdit->setText("/before");
        snap.DirectoryEdit->setText("/before");
        saveAll.ReferButton->click();
        snap.ReferButton->click();
        EXPECT_EQ(saveAll.DirectoryEdit->text(), c.expected);
        EXPECT_EQ(snap.DirectoryEdit->text(), c.expected);
        EXPECT_EQ(owners[0], &saveAll);
        EXPECT_EQ(owners[1], &snap);
    }
}

TEST(DialogTest, IntervalDialogShowsItsIdleAndRunningStates) {
    TSnapDialog snap;
    snap.IntervalTrackBar->setValue(10);
    snap.StartButton->click();
    EXPECT_TRUE(snap.Timer->isActive());
    EXPECT_EQ(snap.Timer->interval(), 10'000);
    EXPECT_EQ(snap.StartButton->text(), "撮影終了");
    EXPECT_EQ(snap.windowTitle(), "撮影中");
    EXPECT_EQ(TextColour(snap.Label1), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(TextColour(snap.CompressLabel), QColor(Qt::black));  // own font keeps its colour
    for (QWidget* input : std::initializer_list<QWidget*>{snap.DirectoryEdit, snap.JpegCheck,
                                                          snap.BmpCheck, snap.JpegTrackBar,
                                                          snap.IntervalTrackBar, snap.ReferButton})
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    EXPECT_TRUE(snap.StartButton->isEnabled());

    snap.BmpCheck->setChecked(true);
    snap.reject();  // closing stops the run
    EXPECT_FALSE(snap.Timer->isActive());
    EXPECT_EQ(snap.StartButton->text(), "撮影開始");
    EXPECT_EQ(snap.windowTitle(), "torvtool");
    EXPECT_EQ(TextColour(snap.Label1), QColor(Qt::black));
    EXPECT_TRUE(snap.JpegTrackBar->isEnabled());  // even with bitmap chosen
}

TEST(DialogTest, SaveAllRunShowsProgressAndPreviewAndEndsIdle) {
    FakeServices services;
    services.camera.pictures = 3;
    TSaveAllDialog saveAll(&services);
    saveAll.DirectoryEdit->setText("/pics");
    saveAll.VSXGACheck->setChecked(true);
    bool checked = false;
    AtNextEvents([&] {
        TProgressDialog* progress = saveAll.Progress();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(progress->Label->text(), "1/3枚目を処理中...");
        EXPECT_EQ(progress->ProgressBar->maximum(), 4);
        EXPECT_FALSE(saveAll.ExecuteButton->isEnabled());
        EXPECT_TRUE(saveAll.AutoFixCheck->isEnabled());
        checked = true;
    });
    saveAll.ExecuteButton->click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(saveAll.LastResult().saved, 3);
    EXPECT_EQ(services.files.size(), 3u);
    EXPECT_EQ(services.files.begin()->second.picture.width, 16);
    EXPECT_EQ(saveAll.Progress(), nullptr);
    EXPECT_TRUE(saveAll.ExecuteButton->isEnabled());
    EXPECT_FALSE(saveAll.Display->pixmap().isNull());
}

TEST(DialogTest, ClosingTheSaveAllDialogStopsAfterTheCurrentPicture) {
    FakeServices services;
    services.camera.pictures = 5;
    TSaveAllDialog saveAll(&services);
    saveAll.show();
    AtNextEvents([&] { saveAll.reject(); });
    saveAll.ExecuteButton->click();
    EXPECT_EQ(saveAll.LastResult().outcome, SaveAllOutcome::Stopped);
    EXPECT_EQ(services.files.size(), 1u);
    EXPECT_TRUE(saveAll.JpegCheck->isEnabled());
}

TEST(DialogTest, MessagesGoToTheMessageBox) {
    FakeServices services;
    services.camera.present = false;
    TSaveAllDialog saveAll(&services);
    QStringList shown;
    saveAll.showMessage = [&](QWidget*, const QString& text) { shown << text; };
    saveAll.ExecuteButton->click();
    EXPECT_EQ(shown, QStringList{"カメラが見つかりません"});
}

TEST(DialogTest, IntervalStepShowsTheShootingWindowForItsLength) {
    FakeServices services;
    TSnapDialog snap(&services);
    snap.DirectoryEdit->setText("/pics");
    snap.StartButton->click();
    bool checked = false;
    AtNextEvents([&] {
        TSnappingForm* window = snap.Snapping();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(window->Label->text(), "撮影中:1");
        checked = true;
    });
    snap.TimerTimer();
    EXPECT_TRUE(checked);
    EXPECT_EQ(snap.LastStep(), StepOutcome::Saved);
    EXPECT_EQ(snap.Snapping(), nullptr);
    EXPECT_EQ(services.files.size(), 1u);
    EXPECT_TRUE(snap.Timer->isActive());
}

// Records the application's requests to end the program.
struct QuitWatch : QObject {
    bool asked = false;
    QuitWatch() { qApp->installEventFilter(this); }
    ~QuitWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* target, QEvent* event) override {
        if (target == qApp && event->type() == QEvent::Quit) asked = true;
        return false;
    }
};

TEST(DialogTest, MainWindowOpensEachActionModallyAndOnlyItsClosingEndsTheProgram) {
    TMainForm main;
    TSaveAllDialog saveAll;
    TSnapDialog snap;
    main.SetDialogs(&saveAll, &snap);
    struct Case {
        std::function<void()> click;
        QDialog* dialog;
    } cases[] = {
        {[&] { main.SaveAllButton->click(); }, &saveAll},
        {[&] { QTest::mouseClick(main.SaveAllImage, Qt::LeftButton); }, &saveAll},
        {[&] { main.SnapButton->click(); }, &snap},
        {[&] { QTest::mouseClick(main.Image3, Qt::LeftButton); }, &snap},
    };
    QuitWatch quit;
    bool quitByDialogs = true;
    QTimer::singleShot(0, [&] {
        for (const Case& c : cases) {
            bool sawModal = false;
            AtNextEvents([&] {
                sawModal = c.dialog->isVisible() && c.dialog->isModal() && !main.isVisible();
                c.dialog->close();  // its close box
            });
            c.click();
            EXPECT_TRUE(sawModal);
            EXPECT_TRUE(main.isVisible());
        }
        QCoreApplication::processEvents();
        quitByDialogs = quit.asked;
        main.close();
    });
    main.show();
    QCoreApplication::exec();  // the program's own loop, as at start-up
    EXPECT_FALSE(quitByDialogs) << "closing a dialog must not end the program";
    EXPECT_TRUE(quit.asked);
}

}  // namespace
}  // namespace torv::testing

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/*
 * Tests the torvtool windows against FakeServices. It covers the dialogs' starting values, slider
 * readouts and keys, format buttons, folder choice and the interval dialog's idle and running
 * looks. It also covers a save-all run's progress window and messages, the main window's modal
 * dialogs, desktop notes, and runs stopped by close requests and termination signals. A run goes
 * on a thread of its own while the window thread handles events, so checks inside a run hook onto
 * camera commands through AtCameraCommand or are queued with AtNextEvents. main sets an offscreen
 * platform and a Japanese locale before the application exists, so texts can be compared as
 * written.
 */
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
#include <algorithm>
#include <csignal>

#include "DesktopNotification.h"
#include "DialogRun.h"
#include "FakeJob.h"
#include "IntervalDialog.h"
#include "MainWindow.h"
#include "ProgressWindow.h"
#include "SaveAllDialog.h"
#include "ShootingWindow.h"
#include "TerminationSignals.h"
#include "WindowLanguage.h"
#include "WindowThread.h"

namespace torv::testing {
namespace {

using gui::IntervalDialog;
using gui::MainWindow;
using gui::ProgressWindow;
using gui::SaveAllDialog;
using gui::ShootingWindow;

// The colour a widget paints its text with, read from its palette, which the running state
// changes.
QColor TextColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

// Runs `check` at the first event processing of whatever runs next.
void AtNextEvents(std::function<void()> check) { QTimer::singleShot(0, std::move(check)); }

TEST(DialogTest, StartWithTheDesignDefaults) {
    SaveAllDialog saveAll;
    IntervalDialog interval;
    const QString ownDirectory = QCoreApplication::applicationDirPath();
    EXPECT_EQ(saveAll.directoryEdit->text(), ownDirectory);
    EXPECT_EQ(interval.directoryEdit->text(), ownDirectory);
    EXPECT_EQ(saveAll.qualityLabel->text(), "圧縮率：90%");
    // The interval dialog's quality label starts as a bare caption; it shows a percentage only
    // once its slider moves, as the 75% case below shows.
    EXPECT_EQ(interval.qualityLabel->text(), "圧縮率");
    EXPECT_EQ(interval.intervalLabel->text(), "20秒");
    for (QRadioButton* jpeg : {saveAll.jpegRadio, interval.jpegRadio})
        EXPECT_TRUE(jpeg->isChecked());
    for (QCheckBox* box :
         {saveAll.toneCorrectionCheck, saveAll.saturationCheck, saveAll.pseudoSxgaCheck})
        EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(saveAll.windowTitle(), "torvtool");
    // Fixed sizes in pixels, so a layout change that resizes either dialog fails here.
    EXPECT_EQ(saveAll.size(), QSize(433, 401));
    EXPECT_EQ(interval.size(), QSize(406, 326));
    // The member pointer and the child found by object name are the same widget, which tests that
    // look controls up by name rely on.
    EXPECT_EQ(saveAll.findChild<QSlider*>("qualitySlider"), saveAll.qualitySlider);
    EXPECT_FALSE(interval.stepTimer->isActive());
}

TEST(DialogTest, TrackBarReadOutsFollowThePositionToBothEnds) {
    SaveAllDialog saveAll;
    IntervalDialog interval;
    struct Case {
        QSlider* bar;
        QLabel* label;
        int position;
        QString text;
    } cases[] = {
        {saveAll.qualitySlider, saveAll.qualityLabel, 1, "圧縮率：1%"},
        {saveAll.qualitySlider, saveAll.qualityLabel, 100, "圧縮率：100%"},
        {saveAll.qualitySlider, saveAll.qualityLabel, 0, "圧縮率：1%"},  // clamped to the range
        {interval.qualitySlider, interval.qualityLabel, 75, "圧縮率：75%"},
        {interval.intervalSlider, interval.intervalLabel, 10, "10秒"},
        {interval.intervalSlider, interval.intervalLabel, 6800, "6800秒"},
        {interval.intervalSlider, interval.intervalLabel, 300, "300秒"},
    };
    for (const Case& c : cases) {
        c.bar->setValue(c.position);
        EXPECT_EQ(c.label->text(), c.text);
        // Each readout must stay clear of its slider at every text length, from 1% to 100% and
        // from 10 to 6800 seconds.
        EXPECT_FALSE(c.label->geometry().intersects(c.bar->geometry())) << c.text.toStdString();
    }
    // From the keyboard as well.
    QTest::keyClick(saveAll.qualitySlider, Qt::Key_Home);
    EXPECT_EQ(saveAll.qualityLabel->text(), "圧縮率：1%");
    QTest::keyClick(interval.intervalSlider, Qt::Key_End);
    EXPECT_EQ(interval.intervalLabel->text(), "6800秒");
}

TEST(DialogTest, SlidersStepByOneOnArrowKeysAndByAPageOnPageKeys) {
    SaveAllDialog saveAll;
    IntervalDialog interval;
    struct Case {
        QSlider* bar;
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {interval.intervalSlider, 20, Qt::Key_Right, 21},
        {interval.intervalSlider, 20, Qt::Key_PageUp, 80},  // a minute
        {interval.intervalSlider, 6800, Qt::Key_PageDown, 6740},
        {interval.intervalSlider, 30, Qt::Key_PageDown, 10},
        {saveAll.qualitySlider, 90, Qt::Key_Left, 89},
        {saveAll.qualitySlider, 90, Qt::Key_PageDown, 80},
    };
    for (const Case& c : cases) {
        c.bar->setValue(c.from);
        QTest::keyClick(c.bar, c.key);
        EXPECT_EQ(c.bar->value(), c.to) << c.bar->objectName().toStdString() << " from " << c.from;
    }
}

TEST(DialogTest, FormatButtonsEnableTheQualityTrackBar) {
    SaveAllDialog saveAll;
    IntervalDialog interval;
    for (auto [jpeg, bmp, bar] :
         {std::tuple{saveAll.jpegRadio, saveAll.bmpRadio, saveAll.qualitySlider},
          std::tuple{interval.jpegRadio, interval.bmpRadio, interval.qualitySlider}}) {
        // Bitmap disables the quality slider, and JPEG enables it again with its value still at
        // the default 90.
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
        SaveAllDialog saveAll;
        IntervalDialog interval;
        QWidget* owners[2] = {};
        QStringList starts;
        saveAll.selectFolder = [&](QWidget* owner, const QString& start) {
            // The comma operator records the owner and the start folder, then returns the chosen
            // path.
            return owners[0] = owner, starts << start, c.chosen;
        };
        interval.selectFolder = [&](QWidget* owner, const QString& start) {
            return owners[1] = owner, starts << start, c.chosen;
        };
        saveAll.directoryEdit->setText("/before");
        interval.directoryEdit->setText("/before");
        saveAll.browseButton->click();
        interval.browseButton->click();
        EXPECT_EQ(saveAll.directoryEdit->text(), c.expected);
        EXPECT_EQ(interval.directoryEdit->text(), c.expected);
        EXPECT_EQ(owners[0], &saveAll);
        EXPECT_EQ(owners[1], &interval);
        EXPECT_EQ(starts, QStringList({"/before", "/before"})) << "opens at the folder shown";
    }
}

TEST(DialogTest, IntervalDialogShowsItsIdleAndRunningStates) {
    IntervalDialog interval;
    interval.intervalSlider->setValue(10);
    interval.startStopButton->click();
    EXPECT_TRUE(interval.stepTimer->isActive());
    // The timer interval is the slider's seconds in milliseconds: 10 gives 10'000.
    EXPECT_EQ(interval.stepTimer->interval(), 10'000);
    EXPECT_EQ(interval.startStopButton->text(), "撮影終了");
    EXPECT_EQ(interval.windowTitle(), "撮影中");
    // While running, the title's text turns light grey, 0xC0 in each channel.
    EXPECT_EQ(TextColour(interval.titleLabel), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(TextColour(interval.qualityLabel), QColor(Qt::black));  // own font keeps its colour
    for (QWidget* input : std::initializer_list<QWidget*>{
             interval.directoryEdit, interval.jpegRadio, interval.bmpRadio, interval.qualitySlider,
             interval.intervalSlider, interval.browseButton})
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    // Only the start/stop button stays enabled, so the run can still be ended.
    EXPECT_TRUE(interval.startStopButton->isEnabled());

    interval.bmpRadio->setChecked(true);
    interval.reject();  // closing stops the run
    EXPECT_FALSE(interval.stepTimer->isActive());
    EXPECT_EQ(interval.startStopButton->text(), "撮影開始");
    EXPECT_EQ(interval.windowTitle(), "torvtool");
    EXPECT_EQ(TextColour(interval.titleLabel), QColor(Qt::black));
    EXPECT_TRUE(interval.qualitySlider->isEnabled());  // even with bitmap chosen
}

TEST(DialogTest, SaveAllRunShowsProgressAndPreviewAndEndsIdle) {
    FakeServices services;
    services.camera.pictures = 3;
    SaveAllDialog saveAll(&services);
    saveAll.directoryEdit->setText("/pics");
    saveAll.pseudoSxgaCheck->setChecked(true);
    bool checked = false;
    // At the first fetch the progress window says picture 1 of 3, and its bar's maximum is 4, one
    // more than the picture count. The run button is disabled while the check boxes stay enabled.
    AtCameraCommand(services, &saveAll, vindel::CodeFirstFetch, [&] {
        ProgressWindow* progress = saveAll.Progress();
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(progress->statusLabel->text(), "1/3枚目を処理中...");
        EXPECT_EQ(progress->progressBar->maximum(), 4);
        EXPECT_FALSE(saveAll.runButton->isEnabled());
        EXPECT_TRUE(saveAll.toneCorrectionCheck->isEnabled());
        checked = true;
    });
    saveAll.runButton->click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(saveAll.LastResult().saved, 3);
    EXPECT_EQ(services.files.size(), 3u);
    EXPECT_EQ(services.files.begin()->second.picture.width, 16);
    // After the run the progress window is gone, the run button is back and a preview picture is
    // shown.
    EXPECT_EQ(saveAll.Progress(), nullptr);
    EXPECT_TRUE(saveAll.runButton->isEnabled());
    EXPECT_FALSE(saveAll.previewLabel->pixmap().isNull());
}

// The progress window keeps its text and says beside it how long the run has left, once
// three pictures are in: here every fetch takes a second.
TEST(DialogTest, TheProgressWindowTellsTheTimeLeftBesideItsText) {
    FakeServices services;
    services.camera.pictures = 10;
    SaveAllDialog saveAll(&services);
    saveAll.directoryEdit->setText("/pics");
    std::vector<std::pair<QString, QString>> shown;  // as each fetch is sent
    // Codes below CodeFirstFetch are other commands and are ignored. For each fetch the labels are
    // read on the window thread, then the fake steady clock moves on one second, so every fetch
    // takes that second.
    services.camera.onSend = [&](int32_t code) {
        if (code < vindel::CodeFirstFetch) return;
        gui::OnThreadOf(&saveAll, [&] {
            shown.emplace_back(saveAll.Progress()->statusLabel->text(),
                               saveAll.Progress()->timeLeftLabel->text());
        });
        services.steadyTime += std::chrono::seconds(1);
    };
    saveAll.runButton->click();
    // Ten pictures mean ten fetches, one entry each.
    ASSERT_EQ(shown.size(), 10u);
    // Each picture is written while the next is fetched: picture 5 is shown while picture
    // 6 is fetched, with five pictures in at a second each and five to go.
    EXPECT_EQ(shown[2], std::make_pair(QString("2/10枚目を処理中..."), QString()));
    EXPECT_EQ(shown[5], std::make_pair(QString("5/10枚目を処理中..."), QString("残り約5秒")));
    EXPECT_EQ(shown[9], std::make_pair(QString("9/10枚目を処理中..."), QString("残り約1秒")));
}

TEST(DialogTest, MessagesGoToTheMessageBox) {
    FakeServices services;
    // Without a camera the run ends at once with a warning.
    services.camera.present = false;
    SaveAllDialog saveAll(&services);
    QStringList shown;
    saveAll.showMessage = [&](QWidget*, const QString& text, QMessageBox::Icon icon) {
        shown << text;
        EXPECT_EQ(icon, QMessageBox::Warning);
    };
    saveAll.runButton->click();
    EXPECT_EQ(shown, QStringList{"カメラが見つかりません"});
}

TEST(DialogTest, IntervalStepShowsTheShootingWindowForItsLength) {
    FakeServices services;
    IntervalDialog interval(&services);
    interval.directoryEdit->setText("/pics");
    interval.startStopButton->click();
    bool checked = false;
    AtCameraCommand(services, &interval, vindel::CodeTakePicture, [&] {
        ShootingWindow* window = interval.Shooting();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
        // When the step sends its take-picture command, the shooting window is up and counts the
        // first shot as 1.
        EXPECT_EQ(window->statusLabel->text(), "撮影中:1");
        checked = true;
    });
    interval.OnStep();
    EXPECT_TRUE(checked);
    EXPECT_EQ(interval.LastStep(), StepOutcome::Saved);
    // After the step the shooting window is gone, one file is written and the timer runs on for
    // the next step.
    EXPECT_EQ(interval.Shooting(), nullptr);
    EXPECT_EQ(services.files.size(), 1u);
    EXPECT_TRUE(interval.stepTimer->isActive());
}

TEST(DialogTest, IntervalDialogTellsTheCamerasRoomEachTimeItOpens) {
    const struct {
        bool present;
        int pictures;
        const char* status;
    } cases[] = {
        {true, 0, "カメラの画像は0枚です。あと127枚撮影できます"},
        {true, 120, "カメラの画像は120枚です。あと7枚撮影できます"},
        {true, 127, "カメラの画像は127枚です。あと0枚撮影できます"},
        {true, 130, "カメラの画像は130枚です。あと0枚撮影できます"},
        {false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        FakeServices services;
        services.camera.present = c.present;
        services.camera.pictures = c.pictures;
        IntervalDialog interval(&services);
        // Each show makes the dialog read the camera again. qWaitFor polls the status line until
        // it matches or the time runs out, and the text is returned as it then stands.
        const auto shown = [&](const std::string& status) {
            interval.show();
            // Without a camera the line stays empty, and the wait runs out.
            (void)QTest::qWaitFor(
                [&] { return interval.statusLabel->text().toStdString() == status; },
                c.present ? 5000 : 100);
            interval.hide();
            return interval.statusLabel->text().toStdString();
        };
        EXPECT_EQ(shown(c.status), c.status);
        if (!c.present) continue;
        services.camera.pictures += 3;  // shot meanwhile by another program
        // Three more pictures leave 124 minus the old count: 120 before gives 123 held and 4 left.
        const std::string later = "カメラの画像は" + std::to_string(c.pictures + 3) +
                                  "枚です。あと" + std::to_string(std::max(124 - c.pictures, 0)) +
                                  "枚撮影できます";
        EXPECT_EQ(shown(later), later);
    }
}

// Runs `actions` from the program's own loop, as at start-up, with `main` shown; then
// closes `main`. True when something asked the program to end before that close.
bool QuitAskedDuring(MainWindow& main, const std::function<void()>& actions) {
    // Records any Quit event sent to the application and passes it on by returning false.
    struct QuitWatch : QObject {
        bool asked = false;
        bool eventFilter(QObject* target, QEvent* event) override {
            if (target == qApp && event->type() == QEvent::Quit) asked = true;
            return false;
        }
    } quit;
    qApp->installEventFilter(&quit);
    // The flag starts as true and is set only inside the queued call.
    bool askedByActions = true;
    QTimer::singleShot(0, [&] {
        actions();
        // processEvents lets a quit request made by the actions arrive before the flag is read,
        // and before main.close makes one itself.
        QCoreApplication::processEvents();
        askedByActions = quit.asked;
        main.close();
    });
    main.show();
    // exec runs the program's own loop. It returns only when closing the main window ends the
    // program, which is what the expectation below checks.
    QCoreApplication::exec();
    qApp->removeEventFilter(&quit);
    EXPECT_TRUE(quit.asked) << "closing the main window ends the program";
    return askedByActions;
}

TEST(DialogTest, MainWindowOpensEachActionModallyAndOnlyItsClosingEndsTheProgram) {
    MainWindow main;
    SaveAllDialog saveAll;
    IntervalDialog interval;
    main.SetDialogs(&saveAll, &interval);
    struct Case {
        std::function<void()> click;
        QDialog* dialog;
    } cases[] = {
        {[&] { main.saveAllButton->click(); }, &saveAll},
        {[&] { QTest::mouseClick(main.saveAllIcon, Qt::LeftButton); }, &saveAll},
        {[&] { main.intervalButton->click(); }, &interval},
        {[&] { QTest::mouseClick(main.intervalIcon, Qt::LeftButton); }, &interval},
    };
    EXPECT_FALSE(QuitAskedDuring(main, [&] {
        for (const Case& c : cases) {
            bool sawModal = false;
            AtNextEvents([&] {
                // Read from inside the dialog's modal loop: the dialog is shown and modal while
                // the main window is hidden. Once the dialog closes, the main window shows again.
                sawModal = c.dialog->isVisible() && c.dialog->isModal() && !main.isVisible();
                c.dialog->close();  // its close box
            });
            c.click();
            EXPECT_TRUE(sawModal);
            EXPECT_TRUE(main.isVisible());
        }
    })) << "closing a dialog must not end the program";
}

// A close request in the middle of a run (the close box or the window manager, and
// Escape) stops the run after the picture in hand, says so, and only then closes the
// dialog; the program goes on.
TEST(DialogTest, ARunThatEndsUnwatchedIsToldOnTheDesktopOnce) {
    // Never keeps programIsActive false, and the run's end gives a note with summary and body.
    // Always gives none. The progress-window case also gives none, so activity is read while the
    // progress window still exists.
    enum Watch { Never, Always, UntilTheProgressWindowCloses };
    const struct {
        const char* name;
        Watch watch;
        bool camera;
        QStringList notes;  // summary, then body
    } cases[] = {
        {"saved, elsewhere",
         Never,
         true,
         {"カメラの画像の保存が終わりました",
          "3枚の画像を保存しました: " + QString::fromStdString(Folder)}},
        {"no camera, elsewhere",
         Never,
         false,
         {"カメラの画像の保存が終わりました", "カメラが見つかりません"}},
        {"saved, watched", Always, true, {}},
        // The focus leaves with the progress window before the dialog gets it back.
        {"saved, watched to the end", UntilTheProgressWindowCloses, true, {}},
    };
    for (const auto& c : cases) {
        FakeServices services;
        services.camera.present = c.camera;
        services.camera.pictures = 3;
        SaveAllDialog saveAll(&services);
        saveAll.directoryEdit->setText("/pics");
        saveAll.showMessage = [](QWidget*, const QString&, QMessageBox::Icon) {};
        saveAll.programIsActive = [&] {
            return c.watch == Always ||
                   (c.watch == UntilTheProgressWindowCloses && saveAll.Progress() != nullptr);
        };
        QStringList notes;
        saveAll.notifyDesktop = [&](const QString& summary, const QString& body) {
            notes << summary << body;
        };
        saveAll.runButton->click();
        EXPECT_EQ(notes, c.notes) << c.name;
    }
}

// Without a session bus a note goes nowhere, and nothing waits for one.
TEST(DialogTest, ADesktopNoteWithoutASessionBusDoesNothing) {
    // The bus address names a socket that does not exist, so the test passes if NotifyDesktop
    // returns at all.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    gui::NotifyDesktop("summary", "body");
}

TEST(DialogTest, CloseRequestsDuringARunStopItAfterThePictureInHandAndTell) {
    const struct {
        const char* how;
        void (*request)(QDialog*);
    } requests[] = {
        {"close box", [](QDialog* dialog) { EXPECT_FALSE(dialog->close()); }},
        {"Escape", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
    };
    for (const auto& entry : requests) {
        // Plain variables: Clang 14 cannot capture structured bindings in the lambdas below.
        const char* how = entry.how;
        void (*request)(QDialog*) = entry.request;
        FakeServices services;
        services.camera.pictures = 5;
        MainWindow main;
        SaveAllDialog saveAll(&services);
        IntervalDialog interval(&services);
        main.SetDialogs(&saveAll, &interval);
        saveAll.directoryEdit->setText("/pics");
        interval.directoryEdit->setText("/pics");
        QStringList shown;
        saveAll.showMessage = [&](QWidget*, const QString& text, QMessageBox::Icon icon) {
            EXPECT_TRUE(saveAll.isVisible()) << "the message comes before the dialog closes";
            EXPECT_EQ(icon, QMessageBox::Information);
            shown << text;
        };
        // Inside the main loop, the save-all button opens the dialog modally. The queued call
        // within it starts the run, and the request queued before that click arrives during the
        // first picture. The interval dialog follows the same way.
        const bool quitAsked = QuitAskedDuring(main, [&] {
            AtNextEvents([&] {
                AtNextEvents([&] { request(&saveAll); });  // during the first picture
                saveAll.runButton->click();
            });
            main.saveAllButton->click();
            AtNextEvents([&] {
                interval.startStopButton->click();
                AtNextEvents([&] { request(&interval); });  // during the step
                interval.OnStep();
                EXPECT_FALSE(interval.stepTimer->isActive()) << how;
            });
            main.intervalButton->click();
        });
        EXPECT_FALSE(quitAsked) << how;
        EXPECT_EQ(saveAll.LastResult().outcome, SaveAllOutcome::Stopped) << how;
        // Of the five pictures, only the one in hand when the request came is saved, and the
        // message says 1 of 5.
        EXPECT_EQ(shown,
                  QStringList{"5枚中1枚の画像を保存しました: " + QString::fromStdString(Folder)})
            << how;
        EXPECT_EQ(interval.LastStep(), StepOutcome::Saved) << how;
        // Two files: one from the stopped save-all run and one from the interval step, which still
        // finishes as saved.
        EXPECT_EQ(services.files.size(), 2u) << how;
        for (QDialog* dialog : std::initializer_list<QDialog*>{&saveAll, &interval})
            EXPECT_FALSE(dialog->isVisible()) << how;
        EXPECT_EQ(interval.startStopButton->text(), "撮影開始") << how;
    }
}

// A session that ends (SIGHUP) or a kill (SIGTERM) during a run: the run stops after the
// picture in hand and tells it, as on a close request, then every window closes and the
// program ends.
TEST(DialogTest, TermAndHupCloseEveryWindowAsCloseRequestsDo) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        FakeServices services;
        services.camera.pictures = 5;
        MainWindow main;
        SaveAllDialog saveAll(&services);
        IntervalDialog interval(&services);
        main.SetDialogs(&saveAll, &interval);
        saveAll.directoryEdit->setText("/pics");
        QStringList shown;
        saveAll.showMessage = [&](QWidget*, const QString& text, QMessageBox::Icon) {
            shown << text;
        };
        // Kept alive for the whole case, because the raised signal must turn into the closes
        // checked below; the default action of SIGTERM and SIGHUP ends the process.
        const gui::TerminationSignals terminationSignals;
        // Three nested queued calls: the first opens the dialog from the main loop, the second
        // starts the run inside the dialog's loop, and the third raises the signal once the run is
        // under way.
        AtNextEvents([&] {
            AtNextEvents([&] {
                AtNextEvents([&] { raise(signal); });  // during the first picture
                saveAll.runButton->click();
            });
            main.saveAllButton->click();
        });
        QTimer guard;  // never hangs the suite, and goes with this case
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        // Twenty seconds. If the guard fires, quit ends exec and the checks below fail instead of
        // waiting forever.
        guard.start(20000);
        main.show();
        QCoreApplication::exec();
        EXPECT_FALSE(main.isVisible()) << signal;
        EXPECT_FALSE(saveAll.isVisible()) << signal;
        EXPECT_EQ(saveAll.LastResult().outcome, SaveAllOutcome::Stopped) << signal;
        EXPECT_EQ(shown,
                  QStringList{"5枚中1枚の画像を保存しました: " + QString::fromStdString(Folder)})
            << signal;
    }
}

}  // namespace
}  // namespace torv::testing

int main(int argc, char** argv) {
    // The offscreen platform lets windows be shown, grabbed and rendered without a display. It
    // must be set before QApplication is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows' texts are checked in their Japanese originals, which a Japanese
    // locale shows.
    qputenv("LC_ALL", "ja_JP.UTF-8");
    // LANGUAGE is removed so the locale variables read below lead to Japanese.
    qunsetenv("LANGUAGE");
    QApplication application(argc, argv);
    // The window language comes from the environment's locale variables. It is set after the
    // application exists and before any test builds a window.
    torv::gui::UseWindowLanguage(torv::LanguageOf(torv::LocaleVariablesOfEnvironment()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

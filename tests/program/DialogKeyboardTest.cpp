// The dialogs from the keyboard and as drawn: what Enter, Space and Escape do, the
// start-up error display, the default folder and the details of the controls' looks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "Art.h"
#include "DefaultFolder.h"
#include "DialogRun.h"
#include "FakeJob.h"
#include "IntervalDialog.h"
#include "MainWindow.h"
#include "ProgressWindow.h"
#include "SaveAllDialog.h"
#include "ShootingWindow.h"
#include "StartupError.h"
#include "TestFiles.h"

namespace torv::testing {
namespace {

using gui::IntervalDialog;
using gui::MainWindow;
using gui::ProgressWindow;
using gui::SaveAllDialog;
using gui::ShootingWindow;

// A zero-length single-shot timer fires on the next pass of whatever event loop runs. When a modal
// dialog opens right after, that is the dialog's own loop, so the check runs while the dialog is
// up.
void AtNextEvents(std::function<void()> check) { QTimer::singleShot(0, std::move(check)); }

void PressEnterOn(const std::initializer_list<QWidget*>& widgets) {
    for (QWidget* widget : widgets) {
        widget->setFocus();
        // Both the main Return key and the keypad Enter key are sent, so neither one can start a
        // run unnoticed.
        QTest::keyClick(widget, Qt::Key_Return);
        QTest::keyClick(widget, Qt::Key_Enter);
    }
}

TEST(DialogKeyboardTest, EnterStartsNoRunButSpaceOnTheFocusedButtonDoes) {
    FakeServices services;
    services.camera.pictures = 2;
    SaveAllDialog saveAll(&services);
    IntervalDialog interval(&services);
    saveAll.directoryEdit->setText("/pics");
    interval.directoryEdit->setText("/pics");
    saveAll.show();
    interval.show();
    // No push button may be a default button; otherwise Enter in any field would click it.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&saveAll, &interval})
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();

    PressEnterOn({saveAll.directoryEdit, saveAll.jpegRadio, saveAll.qualitySlider,
                  saveAll.toneCorrectionCheck, saveAll.runButton});
    PressEnterOn({interval.directoryEdit, interval.jpegRadio, interval.intervalSlider,
                  interval.startStopButton});
    // FakeServices records written files in services.files. Empty means no save-all run started,
    // and the inactive step timer means no interval run started.
    EXPECT_TRUE(services.files.empty());
    EXPECT_FALSE(interval.stepTimer->isActive());
    EXPECT_TRUE(saveAll.isVisible());
    EXPECT_TRUE(interval.isVisible());

    saveAll.runButton->setFocus();
    // Space on a focused push button clicks it. The save-all run finishes within the click,
    // writing one file for each of the camera's two pictures.
    QTest::keyClick(saveAll.runButton, Qt::Key_Space);
    EXPECT_EQ(services.files.size(), 2u);
    interval.startStopButton->setFocus();
    QTest::keyClick(interval.startStopButton, Qt::Key_Space);
    EXPECT_TRUE(interval.stepTimer->isActive());
    // Closing the dialog stops the running interval, so its timer does not outlive the test.
    interval.reject();
}

QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget the name is "(nothing)", which lets TabRound compare names without a
    // null check.
    return focus != nullptr ? focus->objectName() : "(nothing)";
}

// A key to whatever has the keyboard focus, as the keyboard sends it.
void Press(Qt::Key key) {
    if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, key);
}

// The controls Tab visits from the focused one round to it again.
QStringList TabRound() {
    QStringList round{FocusName()};
    // The round ends when the first name comes back or after 20 names, so a focus chain that never
    // returns cannot loop forever. The starting name is listed once, at the front.
    for (Press(Qt::Key_Tab); FocusName() != round.front() && round.size() < 20; Press(Qt::Key_Tab))
        round << FocusName();
    return round;
}

TEST(DialogKeyboardTest, EveryActionIsReachableFromTheKeyboardAlone) {
    FakeServices services;
    MainWindow main;
    SaveAllDialog saveAll(&services);
    IntervalDialog interval(&services);
    main.SetDialogs(&saveAll, &interval);
    QStringList chosenIn;
    // Both folder choosers are replaced: Space on a browse button returns "/chosen" at once and
    // records the owning dialog's object name.
    for (gui::FolderChooser* chooser : {&saveAll.selectFolder, &interval.selectFolder})
        *chooser = [&](QWidget* owner, const QString&) {
            chosenIn << owner->objectName();
            return QString("/chosen");
        };
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // When shown, the main window puts the focus on the save-all link, and Tab moves it to the
    // interval link.
    EXPECT_EQ(FocusName(), "saveAllButton");
    Press(Qt::Key_Tab);
    EXPECT_EQ(FocusName(), "intervalButton");

    // Each visit opens a dialog with a key from the main window's focused action. It checks the
    // dialog's Tab order and browse button from inside, closes the dialog with Escape, then moves
    // the main window's focus to the next action.
    struct Visit {
        Qt::Key opener;
        QDialog* dialog;
        QStringList tabRound;
        Qt::Key back;  // from the main window's action just used to the next one
    } visits[] = {
        {Qt::Key_Return,
         &interval,
         {"directoryEdit", "browseButton", "jpegRadio", "qualitySlider", "intervalSlider",
          "startStopButton"},
         Qt::Key_Backtab},
        {Qt::Key_Space,
         &saveAll,
         {"directoryEdit", "browseButton", "jpegRadio", "qualitySlider", "toneCorrectionCheck",
          "saturationCheck", "pseudoSxgaCheck", "runButton"},
         Qt::Key_Tab},
    };
    for (const Visit& visit : visits) {
        const QString action = FocusName();
        bool visited = false;
        // The check is queued before the opener key, so it runs inside the modal dialog's event
        // loop. After Escape that loop ends and Press returns.
        AtNextEvents([&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(visit.dialog));
            EXPECT_EQ(TabRound(), visit.tabRound);
            // TabRound ends on the focus it started from, the directory edit, so one Tab reaches
            // the browse button.
            Press(Qt::Key_Tab);  // to the browse button
            Press(Qt::Key_Space);
            EXPECT_EQ(visit.dialog->findChild<QLineEdit*>("directoryEdit")->text(), "/chosen");
            Press(Qt::Key_Escape);
            visited = true;
        });
        Press(visit.opener);
        EXPECT_TRUE(visited);
        EXPECT_FALSE(visit.dialog->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        // Closing the dialog must hand the focus back to the action that opened it.
        EXPECT_EQ(FocusName(), action) << "back where the user left the main window";
        Press(visit.back);
    }
    // The interval dialog is visited first, with Return on the interval link. Backtab then returns
    // to the save-all link, which Space opens.
    EXPECT_EQ(chosenIn, QStringList({"IntervalDialog", "SaveAllDialog"}));
    EXPECT_TRUE(services.files.empty()) << "no key along the way starts a run";
}

TEST(DialogKeyboardTest, EveryControlHasANameForScreenReaders) {
    MainWindow main;
    SaveAllDialog saveAll;
    IntervalDialog interval;
    ProgressWindow progress(nullptr);
    ShootingWindow shooting(nullptr);
    for (QWidget* window :
         std::initializer_list<QWidget*>{&main, &saveAll, &interval, &progress, &shooting}) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            // Only widgets a user or screen reader can reach need a name: those taking focus,
            // clickable images, progress bars, the preview label and the background.
            const bool named = widget->focusPolicy() != Qt::NoFocus ||
                               qobject_cast<gui::ClickableImage*>(widget) != nullptr ||
                               qobject_cast<QProgressBar*>(widget) != nullptr ||
                               widget->objectName() == "previewLabel" ||
                               widget->objectName() == "background";
            if (!named) continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            // ASSERT_NE ends the test at the first widget without an accessible interface. An
            // empty name is only marked, and the loop goes on.
            ASSERT_NE(accessible, nullptr);
            EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
                << window->objectName().toStdString() << " " << widget->objectName().toStdString();
        }
    }
}

// The share of 2 x 2 pixel blocks in `area` whose four pixels are not all alike: none
// where a picture drawn at half the resolution was doubled.
double DetailedBlocks(const QImage& image, QRect area) {
    int detailed = 0, blocks = 0;
    // Blocks start at the area's top-left and step by 2, and a last odd row or column is left out.
    // For QRect(0, 0, 800, 88), bottom is 87 and right is 799, giving 44 rows of 400 blocks.
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2)
        for (int x = area.left(); x + 1 <= area.right(); x += 2, ++blocks) {
            const QRgb corner = image.pixel(x, y);
            // Each bool adds 1 when any of the other three pixels differs from the corner pixel,
            // and 0 otherwise.
            detailed += image.pixel(x + 1, y) != corner || image.pixel(x, y + 1) != corner ||
                        image.pixel(x + 1, y + 1) != corner;
        }
    return double(detailed) / blocks;
}

TEST(DialogKeyboardTest, TheProgramsArtIsDrawnAtTheDevicePixelRatio) {
    MainWindow main;
    // The image is twice the window's size with a device pixel ratio of 2. render therefore paints
    // the logical window at double resolution, and art drawn at the lower resolution and scaled up
    // would fill whole 2 x 2 blocks.
    QImage twice(main.size() * 2, QImage::Format_RGB32);
    twice.setDevicePixelRatio(2);
    twice.fill(Qt::black);
    main.render(&twice);
    // The image is filled black first, so a white pixel at 799,599 shows the render reached that
    // far.
    ASSERT_EQ(twice.pixelColor(799, 599), QColor(Qt::white)) << "drawn over the whole image";
    // Areas are in image pixels: the top 88 rows across 800 columns, and a 100 by 100 square at
    // 72,280. More than 5 percent of their blocks must carry detail.
    EXPECT_GT(DetailedBlocks(twice, {0, 0, 800, 88}), 0.05) << "the heading band";
    EXPECT_GT(DetailedBlocks(twice, {72, 280, 100, 100}), 0.05) << "the folder icon";
    // The program icon is drawn straight at the requested pixel size and must show detail too.
    const QImage icon = gui::DrawProgramIcon(64);
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_GT(DetailedBlocks(icon, icon.rect()), 0.05);
}

// Escape and a close request leave a status window up; the run goes on to its end.
void TryToRemove(QDialog* window) {
    QTest::keyClick(window, Qt::Key_Escape);
    // close returns false because the window refuses it. Escape and reject do not hide it either,
    // as the visibility check after reject shows.
    EXPECT_FALSE(window->close());
    window->reject();
    EXPECT_TRUE(window->isVisible());
}

TEST(DialogKeyboardTest, OnlyTheWorkflowRemovesTheStatusWindows) {
    FakeServices services;
    services.camera.pictures = 3;
    SaveAllDialog saveAll(&services);
    saveAll.show();
    bool triedProgress = false;
    // The attempt runs on the window thread when the run sends its first fetch command, while the
    // progress window is up; the run waits there until it is done.
    AtCameraCommand(services, &saveAll, vindel::CodeFirstFetch, [&] {
        ASSERT_NE(saveAll.Progress(), nullptr);
        TryToRemove(saveAll.Progress());
        triedProgress = true;
    });
    saveAll.runButton->click();
    EXPECT_TRUE(triedProgress);
    // The refused closes did not stop the run: all three pictures are saved and the progress
    // window is gone afterwards.
    EXPECT_EQ(saveAll.LastResult().saved, 3);
    EXPECT_EQ(saveAll.Progress(), nullptr);

    IntervalDialog interval(&services);
    interval.show();
    interval.startStopButton->click();
    bool triedShooting = false;
    AtCameraCommand(services, &interval, vindel::CodeTakePicture, [&] {
        ASSERT_NE(interval.Shooting(), nullptr);
        TryToRemove(interval.Shooting());
        triedShooting = true;
    });
    interval.OnStep();
    EXPECT_TRUE(triedShooting);
    EXPECT_EQ(interval.LastStep(), StepOutcome::Saved);
    EXPECT_EQ(interval.Shooting(), nullptr);
    // The step still ends as saved and the step timer stays active, so the interval run continues
    // once the shooting window is gone.
    EXPECT_TRUE(interval.stepTimer->isActive());
    interval.reject();
}

TEST(DialogKeyboardTest, StartUpErrorGoesToAMessageBoxAndToStderr) {
    QStringList shown;
    // The queued check finds the visible message box among the top-level windows, records its text
    // and closes it with Ok, so ReportStartupError can return.
    AtNextEvents([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window);
                box != nullptr && box->isVisible()) {
                shown << box->text();
                box->done(QMessageBox::Ok);
            }
    });
    ::testing::internal::CaptureStderr();
    gui::ReportStartupError("ライブラリがありません");
    const std::string written = ::testing::internal::GetCapturedStderr();
    // The first line; a test platform may add notes of its own.
    EXPECT_EQ(written.substr(0, written.find('\n') + 1), "torvtool: ライブラリがありません\n");
    EXPECT_EQ(shown, QStringList{"ライブラリがありません"});
}

// Sets an environment variable for as long as it lives.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        // The old value is kept only when the variable was set, so the destructor can tell an
        // unset variable from one set to an empty string.
        if (const char* old = std::getenv(name)) previous_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (previous_) {
            setenv(name_, previous_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    // name_ points at the caller's string, which must outlive this object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// A writable program directory wins. A missing or empty one falls back to $HOME/Pictures when it
// exists, and to $HOME otherwise.
TEST(DialogKeyboardTest, DefaultFolderIsTheProgramsWhenWritableElsePicturesElseHome) {
    TemporaryDirectory root;
    const QString home = QString::fromStdString((root / "home").string());
    const QString pictures = home + "/Pictures";
    const QString program = QString::fromStdString((root / "program").string());
    const QString readOnly = QString::fromStdString((root / "read-only").string());
    std::filesystem::create_directories(root / "home");
    std::filesystem::create_directories(root / "program");
    std::filesystem::create_directories(root / "read-only");
    // Owner read and execute but no write: the folder exists and can be listed, yet nothing can be
    // created in it.
    std::filesystem::permissions(root / "read-only", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    ScopedVariable homeVariable("HOME", home.toStdString());
    // No user-dirs.dirs: the pictures folder is then $HOME/Pictures.
    ScopedVariable configVariable("XDG_CONFIG_HOME", (root / "config").string());

    struct Case {
        QString programDirectory;
        bool picturesExist;
        QString expected;
    } cases[] = {
        {program, true, program},
        {root.path().string().c_str() + QString("/missing"), true, pictures},
        {root.path().string().c_str() + QString("/missing"), false, home},
        {"", true, pictures},
    };
    for (const Case& c : cases) {
        // Each case creates or removes the Pictures folder itself, so its outcome does not depend
        // on the case before it. Nothing is written into Pictures, so remove finds it empty.
        if (c.picturesExist) {
            std::filesystem::create_directories(pictures.toStdString());
        } else {
            std::filesystem::remove(pictures.toStdString());
        }
        EXPECT_EQ(gui::DefaultFolder(c.programDirectory), c.expected)
            << c.programDirectory.toStdString();
    }
    // The superuser may write anywhere, so the read-only folder is one only to others.
    if (geteuid() != 0) {
        std::filesystem::create_directories(pictures.toStdString());
        EXPECT_EQ(gui::DefaultFolder(readOnly), pictures);
    }
}

// The margins left and right of a link button's blue caption, as the button draws
// itself (its background is transparent).
std::pair<int, int> CaptionMargins(QWidget* button) {
    const QImage image = button->grab().toImage();
    int first = image.width(), last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor colour = image.pixelColor(x, y);
            // A pixel counts as caption when it is mostly opaque and clearly blue: alpha over 128,
            // blue over 150, red and green under 100.
            if (colour.alpha() > 128 && colour.blue() > 150 && colour.red() < 100 &&
                colour.green() < 100) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    // With no caption pixel, first stays at the width and last at -1, so both margins come out
    // equal to the image width.
    return {first, image.width() - 1 - last};
}

TEST(DialogKeyboardTest, ControlsLookAsDesigned) {
    SaveAllDialog saveAll;
    IntervalDialog interval;
    MainWindow main;
    for (QDialog* dialog : std::initializer_list<QDialog*>{&saveAll, &interval}) {
        QLineEdit* edit = dialog->findChild<QLineEdit*>("directoryEdit");
        // The grab covers exactly the edit's rectangle, so the midpoint of each of its four edges
        // must be black.
        const QImage box = dialog->grab(edit->geometry()).toImage();
        const int right = box.width() - 1, bottom = box.height() - 1;
        for (QPoint edge : {QPoint(0, bottom / 2), QPoint(right, bottom / 2), QPoint(right / 2, 0),
                            QPoint(right / 2, bottom)})
            EXPECT_EQ(box.pixelColor(edge), QColor(Qt::black))
                << "flat border at " << edge.x() << "," << edge.y();

        auto [left, rightMargin] = CaptionMargins(dialog->findChild<QPushButton*>("browseButton"));
        // The caption counts as centred when its left margin is over 4 pixels and the two margins
        // differ by at most 2.
        EXPECT_GT(left, 4) << "参照... centred";
        EXPECT_LE(std::abs(left - rightMargin), 2) << "参照... centred";
    }
    // The main window's links start their caption at the button's left edge, within one pixel.
    EXPECT_LE(CaptionMargins(main.saveAllButton).first, 1) << "main window links flush left";

    for (QSlider* bar : {interval.qualitySlider, interval.intervalSlider}) {
        // The style option is filled from the slider's own state, so the style reports the handle
        // rectangle for this slider, whose width must equal ThumbPixels.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.tickPosition = bar->tickPosition();
        option.tickInterval = bar->tickInterval();
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        const QRect thumb =
            bar->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar);
        EXPECT_EQ(thumb.width(), IntervalDialog::ThumbPixels) << bar->objectName().toStdString();
    }
}

}  // namespace
}  // namespace torv::testing

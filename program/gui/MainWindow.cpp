/*
 * Builds the fixed 400 x 300 main window: a painted background over the whole area, and two
 * actions, each a link button plus a clickable icon that lead to the same slot. Choosing an action
 * hides this window, runs the matching dialog modally and shows the window again once that dialog
 * closes. SetDialogs must store both dialogs before any click, because OpenAction calls exec on
 * the stored pointer directly.
 */
#include "MainWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "Art.h"
#include "IntervalDialog.h"
#include "SaveAllDialog.h"
#include "WindowStyle.h"

namespace torv::gui {

// Hands this widget's own painter to DrawBackground on every paint event, so the picture is drawn
// for the widget as it is now.
void BackgroundView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawBackground(painter);
}

// Only a left-button release still inside the image counts, so pressing and then dragging off the
// image cancels the click, as it would on a button.
void ClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

MainWindow::MainWindow() {
    setObjectName("MainWindow");
    setWindowTitle("TORVTool");
    MakeFixedDialog(this, 400, 300);
    SetBackground(this, Qt::white);
    setFont(JapaneseFont(12, false));

    // Made first so the buttons and icons made after it stack above it; its accessible name and
    // description give screen readers the welcome heading and text of an otherwise painted area.
    background = Make<BackgroundView>(this, "background", {0, 0, 400, 300});
    background->setAccessibleName(WelcomeHeading());
    background->setAccessibleDescription(WelcomeText());
    saveAllButton = Make<QPushButton>(this, "saveAllButton", {92, 140, 297, 25},
                                      tr("カメラ内画像をフォルダに連続セーブ"));
    intervalButton =
        Make<QPushButton>(this, "intervalButton", {92, 212, 297, 25}, tr("指定時間間隔で連続撮影"));
    saveAllIcon = Make<ClickableImage>(this, "saveAllIcon", {36, 140, 45, 49});
    intervalIcon = Make<ClickableImage>(this, "intervalIcon", {36, 216, 49, 45});
    // Each pair is a button and the icon beside it; the loop styles the button and gives the icon
    // the button's text as its accessible name, so both read the same.
    const std::pair<QPushButton*, ClickableImage*> actions[] = {{saveAllButton, saveAllIcon},
                                                                {intervalButton, intervalIcon}};
    for (auto [button, icon] : actions) {
        MakeLinkButton(button, JapaneseFont(12, true, true), Qt::AlignLeft);
        // This window is no dialog, so no button answers Enter unless told to.
        button->setAutoDefault(true);
        icon->setCursor(Qt::PointingHandCursor);
        icon->setAccessibleName(button->text());
    }
    saveAllButton->setAccessibleDescription(SaveAllExplanation());
    intervalButton->setAccessibleDescription(IntervalExplanation());

    // The button and icon of each pair reach the same slot, so either one opens the same dialog.
    connect(saveAllButton, &QPushButton::clicked, this, &MainWindow::OnSaveAll);
    connect(saveAllIcon, &ClickableImage::clicked, this, &MainWindow::OnSaveAll);
    connect(intervalButton, &QPushButton::clicked, this, &MainWindow::OnInterval);
    connect(intervalIcon, &ClickableImage::clicked, this, &MainWindow::OnInterval);
}

void MainWindow::SetDialogs(SaveAllDialog* saveAll, IntervalDialog* interval) {
    saveAllDialog_ = saveAll;
    intervalDialog_ = interval;
}

void MainWindow::OnSaveAll() { OpenAction(saveAllDialog_); }

void MainWindow::OnInterval() { OpenAction(intervalDialog_); }

// exec runs a nested event loop until the dialog closes, so this window stays hidden for the whole
// action and reappears only afterwards.
void MainWindow::OpenAction(QDialog* dialog) {
    hide();
    dialog->exec();
    show();
}

}  // namespace torv::gui

/*
 * Builds the borderless progress window of a save-all run: a fitted status label, a right-aligned
 * time-left label on the same line, and a text-free bar that starts at 0 of 100.
 */
#include "ProgressWindow.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "WindowStyle.h"

namespace torv::gui {

ProgressWindow::ProgressWindow(QWidget* owner) : StatusWindow(owner) {
    bevel = MakeStatusWindow(this, "ProgressWindow", tr("保存しています"), {352, 67},
                             QColor(128, 0, 255), JapaneseFont(12, false));
    statusLabel = Make<QLabel>(this, "statusLabel", {21, 15, 27, 12});
    // Goes through SetStatusText so the starting text is fitted to the label too.
    SetStatusText("Label");
    timeLeftLabel = Make<QLabel>(this, "timeLeftLabel", {180, 15, 150, 12});
    timeLeftLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    progressBar = Make<QProgressBar>(this, "progressBar", {21, 31, 309, 21});
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    // With no text on the bar, the window title serves as its accessible name.
    progressBar->setAccessibleName(windowTitle());
}

void ProgressWindow::SetStatusText(const QString& text) { SetFittedText(statusLabel, text); }

}  // namespace torv::gui

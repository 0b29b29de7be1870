/*
 * Builds the borderless shooting status window with a fitted status line and a stretched preview,
 * and lets the run update both.
 */
#include "ShootingWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include "WindowStyle.h"

namespace torv::gui {

ShootingWindow::ShootingWindow(QWidget* owner) : StatusWindow(owner) {
    bevel = MakeStatusWindow(this, "ShootingWindow", tr("撮影しています"), {220, 201},
                             QColor(128, 128, 255), JapaneseFont(15, true));
    statusLabel = Make<QLabel>(this, "statusLabel", {4, 4, 39, 15});
    // A placeholder text that stays until the run sets the first status.
    SetStatusText("Label");
    previewLabel = Make<QLabel>(this, "previewLabel", {10, 28, 200, 150});
    previewLabel->setScaledContents(true);
    // Assistive tools get the window's title as the preview's name.
    previewLabel->setAccessibleName(windowTitle());
}

void ShootingWindow::SetStatusText(const QString& text) { SetFittedText(statusLabel, text); }

void ShootingWindow::SetPicture(const QImage& picture) {
    previewLabel->setPixmap(QPixmap::fromImage(picture));
}

}  // namespace torv::gui

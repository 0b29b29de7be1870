#include "MainWindow.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include "Art.h"
#include "IntervalDialog.h"
#include "SaveAllDialog.h"
#include "WindowStyle.h"

namespace torv::gui {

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

    backgroundLabel = Make<QLabel>(this, "backgroundLabel", {0, 0, 400, 300});
    backgroundLabel->setPixmap(QPixmap::fromImage(DrawBackground()));
    backgroundLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    saveAllButton = Make<QPushButton>(this, "saveAllButton", {92, 140, 297, 25},
                                      tr("カメラ内画像をフォルダに連続セーブ"));
    intervalButton =
        Make<QPushButton>(this, "intervalButton", {92, 212, 297, 25}, tr("指定時間間隔で連続撮影"));
    for (QPushButton* button : {saveAllButton, intervalButton}) {
        MakeLinkButton(button, JapaneseFont(12, true, true), Qt::AlignLeft);
        button->setFocusPolicy(Qt::NoFocus);
    }
    saveAllIcon = Make<ClickableImage>(this, "saveAllIcon", {36, 140, 45, 49});
    intervalIcon = Make<ClickableImage>(this, "intervalIcon", {36, 216, 49, 45});
    for (ClickableImage* image : {saveAllIcon, intervalIcon})
        image->setCursor(Qt::PointingHandCursor);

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

void MainWindow::OpenAction(QDialog* dialog) {
    hide();
    dialog->exec();
    show();
}

}  // namespace torv::gui

/*
 * Builds the fixed 400 x 300 main window, with the background drawn once into Image1's pixmap and
 * two actions, each a link button plus a clickable icon that reach the same slot. An action hides
 * the window, runs its dialog modally and shows the window again on return; SetDialogs must have
 * stored both dialogs first.
 */
#include "Mainfrm.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include "Art.h"
#include "Savealldiag.h"
#include "Snapdiag.h"
#include "WindowStyle.h"

using namespace torv::gui;

// Only a left-button release inside the image counts, so dragging off before the release cancels
// the click.
void TClickableImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TMainForm::TMainForm() {
    setObjectName("MainForm");
    setWindowTitle("TORVTool");
    MakeFixedDialog(this, 400, 300);
    SetBackground(this, Qt::white);
    setFont(JapaneseFont(12, false));

    Image1 = Make<QLabel>(this, "Image1", {0, 0, 400, 300});
    // The background is rendered once here into a fixed pixmap, anchored top-left so the label
    // neither centres nor scales it.
    Image1->setPixmap(QPixmap::fromImage(DrawBackground()));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SaveAllButton = Make<QPushButton>(this, "SaveAllButton", {92, 140, 297, 25},
                                      "カメラ内画像をフォルダに連続セーブ");
    SnapButton =
        Make<QPushButton>(this, "SnapButton", {92, 212, 297, 25}, "指定時間間隔で連続撮影");
    for (QPushButton* button : {SaveAllButton, SnapButton}) {
        MakeLinkButton(button, JapaneseFont(12, true, true), Qt::AlignLeft);
        // NoFocus keeps both buttons out of the tab chain, so only the mouse reaches them.
        button->setFocusPolicy(Qt::NoFocus);
    }
    SaveAllImage = Make<TClickableImage>(this, "SaveAllImage", {36, 140, 45, 49});
    Image3 = Make<TClickableImage>(this, "Image3", {36, 216, 49, 45});
    for (TClickableImage* image : {SaveAllImage, Image3}) image->setCursor(Qt::PointingHandCursor);

    connect(SaveAllButton, &QPushButton::clicked, this, &TMainForm::SaveAllButtonClick);
    connect(SaveAllImage, &TClickableImage::clicked, this, &TMainForm::SaveAllButtonClick);
    connect(SnapButton, &QPushButton::clicked, this, &TMainForm::SnapButtonClick);
    connect(Image3, &TClickableImage::clicked, this, &TMainForm::SnapButtonClick);
}

void TMainForm::SetDialogs(TSaveAllDialog* saveAll, TSnapDialog* snap) {
    saveAllDialog_ = saveAll;
    snapDialog_ = snap;
}

void TMainForm::SaveAllButtonClick() { OpenAction(saveAllDialog_); }

void TMainForm::SnapButtonClick() { OpenAction(snapDialog_); }

// exec returns only when the dialog closes, so this window stays hidden throughout.
void TMainForm::OpenAction(QDialog* dialog) {
    hide();
    dialog->exec();
    show();
}

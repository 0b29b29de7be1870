/*
 * Builds the borderless shooting status window, with a fitted label and a preview that stretches
 * any picture to 200 x 150, and lets the run update both.
 */
#include "Snappingfrm.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include "WindowStyle.h"

using namespace torv::gui;

TSnappingForm::TSnappingForm(QWidget* owner) : TStatusWindow(owner) {
    Bevel1 = MakeStatusWindow(this, "SnappingForm", "撮影しています", {220, 201},
                              QColor(128, 128, 255), JapaneseFont(15, true));
    Label = Make<QLabel>(this, "Label", {4, 4, 39, 15});
    // A placeholder text that stays until the run sets its first label.
    SetLabelText("Label");
    Image = Make<QLabel>(this, "Image", {10, 28, 200, 150});
    Image->setScaledContents(true);
}

void TSnappingForm::SetLabelText(const QString& text) { SetFittedText(Label, text); }

void TSnappingForm::SetPicture(const QImage& picture) {
    Image->setPixmap(QPixmap::fromImage(picture));
}

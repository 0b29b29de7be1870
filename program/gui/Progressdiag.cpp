/*
 * Builds the borderless save-all progress window: a fitted label and a text-free bar that runs
 * from 0 to 100.
 */
#include "Progressdiag.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "WindowStyle.h"

using namespace torv::gui;

TProgressDialog::TProgressDialog(QWidget* owner) : TStatusWindow(owner) {
    Bevel1 = MakeStatusWindow(this, "ProgressDialog", "ProgressDialog", {352, 67},
                              QColor(128, 0, 255), JapaneseFont(12, false));
    Label = Make<QLabel>(this, "Label", {21, 15, 27, 12});
    // Passed through SetLabelText so the label is sized to its text from the start.
    SetLabelText("Label");
    ProgressBar = Make<QProgressBar>(this, "ProgressBar", {21, 31, 309, 21});
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
}

void TProgressDialog::SetLabelText(const QString& text) { SetFittedText(Label, text); }

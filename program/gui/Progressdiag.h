// The progress window of a save-all run: borderless, a label and a progress bar.
#pragma once

#include "StatusWindow.h"

class QFrame;
class QLabel;
class QProgressBar;

class TProgressDialog : public TStatusWindow {
    Q_OBJECT
  public:
    explicit TProgressDialog(QWidget* owner);

    QFrame* Bevel1;
    QProgressBar* ProgressBar;
    QLabel* Label;

    // The label grows or shrinks from its left edge to fit its text.
    void SetLabelText(const QString& text);
};

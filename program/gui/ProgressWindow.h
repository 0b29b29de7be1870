// The progress window of a save-all run: borderless, a label and a progress bar.
#pragma once

#include "StatusWindow.h"

class QFrame;
class QLabel;
class QProgressBar;

namespace torv::gui {

class ProgressWindow : public StatusWindow {
    Q_OBJECT
  public:
    explicit ProgressWindow(QWidget* owner);

    QFrame* bevel;
    QProgressBar* progressBar;
    QLabel* statusLabel;
    // The time the run has left, at the right end of the status label's line.
    QLabel* timeLeftLabel;

    // The label grows or shrinks from its left edge to fit its text.
    void SetStatusText(const QString& text);
};

}  // namespace torv::gui

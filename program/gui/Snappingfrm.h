// The shooting window of one interval-shooting step: borderless, a label and a
// small preview of the picture just taken.
#pragma once

#include "StatusWindow.h"

class QFrame;
class QLabel;

class TSnappingForm : public TStatusWindow {
    Q_OBJECT
  public:
    explicit TSnappingForm(QWidget* owner);

    QLabel* Label;
    QLabel* Image;  // stretches any picture to its 200 x 150
    QFrame* Bevel1;

    void SetLabelText(const QString& text);
    void SetPicture(const QImage& picture);
};

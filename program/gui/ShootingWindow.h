// The shooting window of one interval-shooting step: borderless, a label and a
// small preview of the picture just taken.
#pragma once

#include "StatusWindow.h"

class QFrame;
class QLabel;

namespace torv::gui {

class ShootingWindow : public StatusWindow {
    Q_OBJECT
  public:
    explicit ShootingWindow(QWidget* owner);

    QLabel* statusLabel;
    QLabel* previewLabel;  // stretches any picture to its 200 x 150
    QFrame* bevel;

    void SetStatusText(const QString& text);
    void SetPicture(const QImage& picture);
};

}  // namespace torv::gui

// The base of the two status windows. Only the workflow that made one removes it (by
// destroying it): Escape and any close request, from the keyboard or the window system,
// end in reject(), which does nothing here, so a run never goes on without its window.
#pragma once

#include <QDialog>

namespace torv::gui {

class StatusWindow : public QDialog {
  public:
    using QDialog::QDialog;

  protected:
    void reject() override {}
};

}  // namespace torv::gui

// The folder selection behind the browse buttons.
#pragma once

#include <QString>

class QWidget;

namespace torv::gui {

// Lets the user choose a directory, starting at `start`; its full path, or empty when
// cancelled.
QString SelectFolder(QWidget* owner, const QString& start);

}  // namespace torv::gui

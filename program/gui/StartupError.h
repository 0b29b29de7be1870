// An error that ends the program's start-up: a desktop user sees no terminal, so it is
// shown in the program's message box as well as written to stderr.
#pragma once

#include <QString>

namespace torv::gui {

void ReportStartupError(const QString& text);

}  // namespace torv::gui

#include "StartupError.h"

#include <QApplication>
#include <cstdio>

#include "WindowStyle.h"

namespace torv::gui {

void ReportStartupError(const QString& text) {
    std::fprintf(stderr, "torvtool: %s\n", text.toLocal8Bit().constData());
    // Without a graphical application (it failed to start) there is nothing to show it in.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
        ShowMessageBox(nullptr, text, QMessageBox::Critical);
}

}  // namespace torv::gui

/*
 * Starts the camera utility. It answers --help and --version before any Qt object exists, then
 * builds the application with its name, language and icon. After that it either draws every window
 * into a folder or shows the main window with its two dialogs until the event loop ends. An
 * exception that escapes an event handler is shown and the loop goes on; one thrown while the
 * windows are built or running ends the program with 1.
 */
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Art.h"
#include "IntervalDialog.h"
#include "MainWindow.h"
#include "RenderWindows.h"
#include "SaveAllDialog.h"
#include "StartupError.h"
#include "TerminationSignals.h"
#include "WindowLanguage.h"
#include "WindowStyle.h"

namespace {

// An error that escapes an event handler is shown with its text; the program goes on.
class Application : public QApplication {
  public:
    using QApplication::QApplication;
    // After the catch, returning false tells Qt the event was not handled.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            torv::gui::ShowMessageBox(activeWindow(), QString::fromLocal8Bit(error.what()));
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // These checks read the raw arguments before QApplication is constructed, so they need no
    // display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(
            "Usage: torvtool [--render-windows DIR | --version | --help]\n"
            "The TORV camera utility: save every picture of the camera into a folder, or\n"
            "shoot at a set interval. It takes no other options and keeps no settings.\n"
            "  --render-windows DIR  draw each window into DIR as PNG files and exit\n"
            "  --version             show the version and exit\n"
            "  --help, -h            show this help and exit\n"
            "SIGTERM and SIGHUP close the windows as their close buttons do: a run stops\n"
            "after the picture in hand.\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("torvtool %s\n", TORV_VERSION);
        return 0;
    }
    Application application(argc, argv);
    application.setApplicationName("TORVTool");
    application.setDesktopFileName(TORV_APP_ID);
    torv::gui::UseWindowLanguage(torv::LanguageOf(torv::LocaleVariablesOfEnvironment()));
    QIcon icon;
    for (int size : torv::gui::ProgramIconSizes)
        icon.addPixmap(QPixmap::fromImage(torv::gui::DrawProgramIcon(size)));
    application.setWindowIcon(icon);
    // The render mode is chosen only after the language and icon are set, so the drawn windows
    // carry both.
    const QStringList arguments = application.arguments();
    if (arguments.size() == 3 && arguments[1] == "--render-windows")
        return torv::gui::RenderWindows(arguments[2]) ? 0 : 1;
    try {
        torv::gui::MainWindow mainWindow;
        torv::gui::SaveAllDialog saveAllDialog;
        torv::gui::IntervalDialog intervalDialog;
        mainWindow.SetDialogs(&saveAllDialog, &intervalDialog);
        mainWindow.show();
        // This is constructed after show() and destroyed first when the block ends, before the
        // dialogs and the main window.
        const torv::gui::TerminationSignals terminationSignals;
        application.exec();
    } catch (const std::exception& error) {
        // The application outlives the windows, so the message box can still be shown.
        torv::gui::ReportStartupError(QString::fromLocal8Bit(error.what()));
        return 1;
    }
    // The result of exec() is not used, so an ordinary end exits with 0.
    return 0;
}

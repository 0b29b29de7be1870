// Writes the program's icon at each installed size, drawn by its own art code, as
// DIR/SIZExSIZE/apps/torvtool.png: the layout of an icon theme, so the build's folder
// installs as it is.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "Art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: torvtool_write_icon DIR\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");  // a build needs no display
    QGuiApplication application(argc, argv);
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    for (int size : torv::gui::ProgramIconSizes) {
        const QString folder = QString("%1x%1/apps").arg(size);
        const QString file = theme.filePath(folder + "/" + torv::gui::ProgramIconName + ".png");
        if (!theme.mkpath(folder) || !torv::gui::DrawProgramIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "torvtool_write_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

// Writes the program's icon, drawn by its own art code, to a PNG file: the build makes
// the icon that is installed for the desktop entry with it.
#include <QGuiApplication>
#include <cstdio>

#include "Art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: torvtool_write_icon OUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");  // a build needs no display
    QGuiApplication application(argc, argv);
    if (!torv::gui::DrawProgramIcon().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "torvtool_write_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

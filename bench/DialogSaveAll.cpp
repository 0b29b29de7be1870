// TORVTool's save-all run as its dialog makes it, without a display: prints the seconds
// from the execute button to the run's end, for bench/run. Exits 1 when the run did not
// save every picture of the camera.
//   dialog_save_all DIR [--tone] [--saturation] [--sxga]
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "SaveAllDialog.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dialog_save_all DIR [--tone] [--saturation] [--sxga]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    torv::gui::SaveAllDialog dialog;
    dialog.showMessage = [](QWidget*, const QString& text, QMessageBox::Icon) {
        std::fprintf(stderr, "dialog_save_all: %s\n", text.toUtf8().constData());
    };
    dialog.programIsActive = [] { return true; };
    dialog.directoryEdit->setText(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tone") == 0) dialog.toneCorrectionCheck->setChecked(true);
        if (std::strcmp(argv[i], "--saturation") == 0) dialog.saturationCheck->setChecked(true);
        if (std::strcmp(argv[i], "--sxga") == 0) dialog.pseudoSxgaCheck->setChecked(true);
    }
    dialog.show();
    const auto start = std::chrono::steady_clock::now();
    dialog.runButton->click();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    const torv::SaveAllResult& result = dialog.LastResult();
    return result.outcome == torv::SaveAllOutcome::Finished && result.saved == result.count ? 0 : 1;
}

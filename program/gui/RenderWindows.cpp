/*
 * Renders each window, filled with sample contents, into a PNG file: a drawn scene fills the
 * preview and the shooting picture, and each window is shown, given one pass of events, grabbed
 * and hidden again. The interval dialog is saved twice, once idle and once after OnStartStop. The
 * results are combined so that one failed save makes the whole result false while the rest are
 * still written.
 */
#include "RenderWindows.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

#include "Art.h"
#include "IntervalDialog.h"
#include "JobTexts.h"
#include "MainWindow.h"
#include "ProgressWindow.h"
#include "SaveAllDialog.h"
#include "ShootingWindow.h"

namespace torv::gui {
namespace {

// A stand-in for a camera picture: sky, sun and hills.
QImage SampleScene() {
    // A 640 x 480 scene: a sky gradient over the top 300 rows, a sun, and two hills whose ellipses
    // run past the bottom edge.
    QImage scene(640, 480, QImage::Format_RGB888);
    QPainter painter(&scene);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0, QColor(70, 130, 220));
    sky.setColorAt(1, QColor(190, 220, 250));
    painter.fillRect(scene.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 220, 90));
    painter.drawEllipse(QPointF(500, 110), 50, 50);
    painter.setBrush(QColor(70, 150, 70));
    painter.drawEllipse(QPointF(150, 520), 380, 220);
    painter.setBrush(QColor(50, 120, 60));
    painter.drawEllipse(QPointF(560, 560), 330, 240);
    return scene;
}

bool Save(QWidget& window, const QString& file) {
    window.show();
    // Lets pending show, layout and paint events run, so grab captures the finished window.
    QApplication::processEvents();
    const bool saved = window.grab().save(file, "PNG");
    window.hide();
    return saved;
}

}  // namespace

bool RenderWindows(const QString& directory) {
    // mkpath makes any missing parent folders as well; if it fails, the saves that follow fail and
    // make the result false.
    QDir().mkpath(directory);
    const QDir target(directory);
    const QImage scene = SampleScene();
    bool ok = true;

    MainWindow main;
    // The &= keeps ok false once any save fails, without skipping the saves after it.
    ok &= Save(main, target.filePath("main.png"));

    SaveAllDialog saveAll;
    saveAll.directoryEdit->setText("/home/user/pictures");
    saveAll.previewLabel->setPixmap(QPixmap::fromImage(scene));
    ok &= Save(saveAll, target.filePath("save-all.png"));

    IntervalDialog interval;
    interval.directoryEdit->setText("/home/user/pictures");
    ok &= Save(interval, target.filePath("interval-idle.png"));
    interval.OnStartStop();
    ok &= Save(interval, target.filePath("interval-running.png"));
    // A second press of the same start/stop slot, matching the one before the running picture.
    interval.OnStartStop();

    ProgressWindow progress(nullptr);
    progress.SetStatusText(QString::fromStdString(torv::ProgressText(3, 12)));
    // The bar's range and position are set on their own, apart from the status text.
    progress.progressBar->setMaximum(13);
    progress.progressBar->setValue(2);
    ok &= Save(progress, target.filePath("progress.png"));

    ShootingWindow shooting(nullptr);
    shooting.SetStatusText(QString::fromStdString(torv::Formatted(torv::JobText("保存中:%d"), 5)));
    shooting.SetPicture(scene);
    ok &= Save(shooting, target.filePath("shooting.png"));
    // The icon is saved straight from its image, with no window to show.
    ok &= DrawProgramIcon().save(target.filePath("icon.png"), "PNG");
    return ok;
}

}  // namespace torv::gui

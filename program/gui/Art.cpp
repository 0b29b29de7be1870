/*
 * Draws the program's pictures with QPainter in fixed design units: the main window background in
 * a 405 x 304 area, and the icon on a 32-unit grid scaled to the requested size. Two private
 * helpers draw a folder and a camera inside a given rectangle, using offsets from its corners or
 * fractions of its size. The background uses both helpers, and the icon uses the camera. The
 * translated texts are returned by functions of their own, so the painting and other callers use
 * the same strings. Icons of 32 pixels and smaller are converted to a 16-colour palette.
 */
#include "Art.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>

#include "WindowStyle.h"

namespace torv::gui {
namespace {

// The offsets are fixed units, not fractions of the area, so the shape only fits areas near the 41
// x 36 the background passes. The drawing order matters: back and tab first, then the picture,
// then the front flap, which covers the picture's lower part.
void DrawFolder(QPainter& painter, QRectF area) {
    const QColor edge(150, 110, 20);
    painter.setPen(QPen(edge, 1.5));
    QPainterPath back;
    back.moveTo(area.left(), area.top() + 8);
    back.lineTo(area.left() + 14, area.top() + 8);
    back.lineTo(area.left() + 18, area.top() + 3);
    back.lineTo(area.left() + 30, area.top() + 3);
    back.lineTo(area.left() + 32, area.top() + 8);
    back.lineTo(area.right(), area.top() + 8);
    back.lineTo(area.right(), area.bottom());
    back.lineTo(area.left(), area.bottom());
    back.closeSubpath();
    painter.setBrush(QColor(235, 185, 60));
    painter.drawPath(back);
    // A picture sticking out of the folder.
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(area.left() + 6, area.top() + 11, area.width() - 12, 14));
    // The inner rectangle has no outline; the edge pen is restored before the flap.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(80, 160, 220));
    painter.drawRect(QRectF(area.left() + 8, area.top() + 13, area.width() - 16, 10));
    painter.setPen(QPen(edge, 1.5));
    QLinearGradient front(area.topLeft(), area.bottomLeft());
    front.setColorAt(0, QColor(255, 215, 100));
    front.setColorAt(1, QColor(240, 180, 50));
    painter.setBrush(front);
    QPainterPath flap;
    flap.moveTo(area.left() + 4, area.top() + 20);
    // The flap's top runs 2 units past the right edge and meets it again at the bottom, so its
    // right side slants.
    flap.lineTo(area.right() + 2, area.top() + 20);
    flap.lineTo(area.right(), area.bottom());
    flap.lineTo(area.left(), area.bottom());
    flap.closeSubpath();
    painter.drawPath(flap);
}

// Every part is a fraction of body, so one shape serves any size. The top hump starts 15% in and
// is 25% high, and the box starts at 18%, so the two overlap. The lens radius is 36% of the box
// height: a 45 x 36 body gives a box 29.52 high and a radius of about 10.6. small thins the pen
// and the corner rounding for the icon.
void DrawCamera(QPainter& painter, QRectF body, bool small) {
    const qreal pen = small ? 1 : 1.5;
    painter.setPen(QPen(QColor(30, 30, 40), pen));
    painter.setBrush(QColor(70, 75, 90));
    painter.drawRoundedRect(QRectF(body.left() + body.width() * 0.15, body.top(),
                                   body.width() * 0.3, body.height() * 0.25),
                            2, 2);
    QRectF box(body.left(), body.top() + body.height() * 0.18, body.width(), body.height() * 0.82);
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, QColor(120, 125, 140));
    shade.setColorAt(1, QColor(60, 62, 75));
    painter.setBrush(shade);
    painter.drawRoundedRect(box, small ? 2 : 4, small ? 2 : 4);
    const qreal radius = box.height() * 0.36;
    const QPointF centre = box.center() + QPointF(0, box.height() * 0.04);
    painter.setBrush(QColor(20, 20, 30));
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(QColor(60, 110, 190));
    painter.drawEllipse(centre, radius * 0.6, radius * 0.6);
    // The highlight and the small rectangle at the top right are filled without outlines.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(220, 235, 255));
    painter.drawEllipse(centre + QPointF(-radius * 0.2, -radius * 0.2), radius * 0.15,
                        radius * 0.15);
    painter.setBrush(QColor(250, 210, 60));
    painter.drawRect(QRectF(box.right() - box.width() * 0.2, box.top() + 3, box.width() * 0.12,
                            box.height() * 0.14));
}

}  // namespace

QString WelcomeHeading() { return QCoreApplication::translate("Art", "TORVToolへようこそ"); }

QString WelcomeText() {
    return QCoreApplication::translate("Art",
                                       "このプログラムはTORVカメラ用のユーティリティです。\n"
                                       "カメラをUSBケーブルでつなぎ、カメラモードにして"
                                       "電源を入れてから、使いたい機能をクリックしてください。");
}

QString SaveAllExplanation() {
    return QCoreApplication::translate("Art", "カメラ内の全画像をJPEGかBMPで一度に保存します");
}

QString IntervalExplanation() {
    return QCoreApplication::translate("Art",
                                       "USBでつないだカメラのシャッターを一定間隔で押します");
}

// Fills the whole 405 x 304 area first, so nothing from the device shows through; antialiasing
// then applies to everything drawn after.
void DrawBackground(QPainter& painter) {
    painter.fillRect(QRect(0, 0, 405, 304), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Heading on a soft band.
    QLinearGradient band(0, 0, 405, 0);
    // A horizontal gradient over the full 405-unit width, filling a 44-unit band behind the
    // heading.
    band.setColorAt(0, QColor(90, 60, 200));
    band.setColorAt(1, QColor(160, 140, 255));
    painter.fillRect(QRect(0, 0, 405, 44), band);
    painter.setPen(Qt::white);
    painter.setFont(JapaneseFont(22, true));
    painter.drawText(QRect(16, 0, 380, 44), Qt::AlignVCenter | Qt::AlignLeft, WelcomeHeading());

    painter.setPen(QColor(40, 40, 40));
    painter.setFont(JapaneseFont(12, false));
    painter.drawText(QRect(16, 56, 380, 72), Qt::AlignLeft | Qt::TextWordWrap, WelcomeText());
    painter.setPen(QColor(200, 200, 220));
    // Divider at y 128, the bottom of the text box that starts at 56 and is 72 high.
    painter.drawLine(16, 128, 389, 128);

    // Both icons sit at x 38. Each explanation's baseline is near its icon's bottom: 146 + 36 =
    // 182 against 184, and 220 + 36 = 256 against 256.
    DrawFolder(painter, QRectF(38, 146, 41, 36));
    DrawCamera(painter, QRectF(38, 220, 45, 36), false);

    painter.setPen(QColor(70, 70, 70));
    painter.setFont(JapaneseFont(12, false));
    painter.drawText(QPoint(96, 184), SaveAllExplanation());
    painter.drawText(QPoint(96, 256), IntervalExplanation());
}

QImage DrawProgramIcon(int size) {
    constexpr int designSize = 32;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit grid onto the image: size 16 gives a factor of 0.5, and size 256 gives 8.
    painter.scale(qreal(size) / designSize, qreal(size) / designSize);
    DrawCamera(painter, QRectF(1, 5, 26, 21), true);

    // The spanner across the lower right corner.
    painter.translate(22, 22);
    painter.rotate(-45);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.setBrush(QColor(200, 200, 205));
    painter.drawRoundedRect(QRectF(-2, -1.8, 12, 3.6), 1, 1);
    QPainterPath head;
    head.addEllipse(QPointF(-4, 0), 4.5, 4.5);
    QPainterPath jaw;
    jaw.addRect(QRectF(-9, -1.5, 6, 3));
    // A circle of radius 4.5 centred at -4 minus the rectangle from -9 to -3 leaves a slot cut in
    // from the circle's outer edge.
    painter.drawPath(head.subtracted(jaw));
    // Painting is finished before the image is returned or converted.
    painter.end();
    // Of ProgramIconSizes, 48 to 256 keep full colour here, while 16, 24 and 32 go on to the
    // palette.
    if (size > designSize) return image;

    QList<QRgb> palette;  // the 16 colours of the icon
    for (QRgb colour :
         {0x00000000u, 0xff000000u, 0xff800000u, 0xff008000u, 0xff808000u, 0xff000080u, 0xff800080u,
          0xff008080u, 0xff808080u, 0xffc0c0c0u, 0xffff0000u, 0xff00ff00u, 0xffffff00u, 0xff0000ffu,
          0xff4060c0u, 0xffffffffu})
        palette.append(colour);
    // ThresholdDither maps each pixel to one palette entry without spreading error to its
    // neighbours, so small icons get solid areas rather than speckles.
    return image.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

}  // namespace torv::gui

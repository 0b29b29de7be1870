/*
 * Shared helpers that give the program's Qt widgets their fonts, palette colours, window flags,
 * sizes and places, so every window looks alike. Each function works on a widget the caller passes
 * in, or builds one with the header's Make templates, and keeps no state between calls.
 * MakeFixedDialog and MakeStatusWindow both end by calling CentreOnDesktop, which works from the
 * size they have just fixed.
 */
#include "WindowStyle.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QScreen>
#include <QSlider>
#include <QWidget>

namespace torv::gui {

QFont JapaneseFont(int pixelSize, bool bold, bool underline) {
    QFont font;
    // Qt takes the first of these families that is installed and falls back along the list.
    font.setFamilies({"MS PGothic", "IPAPGothic", "Noto Sans CJK JP"});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Disabled text keeps the platform's grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Active, role, colour);
        palette.setColor(QPalette::Inactive, role, colour);
    }
    widget->setPalette(palette);
}

void SetBackground(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without auto-fill a child widget does not paint its palette's Window colour, so the colour
    // set above would not show.
    widget->setAutoFillBackground(true);
}

void MakeLinkButton(QAbstractButton* button, const QFont& font, Qt::AlignmentFlag alignment) {
    button->setFont(font);
    button->setCursor(Qt::PointingHandCursor);
    // The frame is there, unseen, without focus too, so the caption never moves.
    button->setStyleSheet(
        QString("QAbstractButton { color: blue; border: 1px solid transparent; padding: 0;"
                " margin: 0; text-align: %1; background: transparent; }"
                "QAbstractButton:focus { border: 1px dotted blue; }"
                "QAbstractButton:disabled { color: gray; }")
            .arg(alignment == Qt::AlignLeft ? "left" : "center"));
}

void MakeFixedDialog(QWidget* window, int width, int height) {
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The size is fixed before centring, because CentreOnDesktop places the window by its current
    // size.
    window->setFixedSize(width, height);
    CentreOnDesktop(window);
}

void CentreOnDesktop(QWidget* window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Only the client size is centred, without the window frame. A 400×300 window on a
        // 1920×1040 available area at the origin moves to (760, 370). With no primary screen the
        // window stays where it is.
        QRect frame(QPoint(), window->size());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

QFrame* MakeStatusWindow(QWidget* window, const char* name, const QString& title, QSize size,
                         const QColor& background, const QFont& font) {
    window->setObjectName(name);
    window->setWindowTitle(title);
    window->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window->setFixedSize(size);
    SetBackground(window, background);
    window->setFont(font);
    SetTextColour(window, Qt::white);
    CentreOnDesktop(window);
    // The bevel covers the whole fixed client area, so its raised box traces the window's edges.
    auto* bevel = Make<QFrame>(window, "bevel", {0, 0, size.width(), size.height()});
    bevel->setFrameStyle(QFrame::Box | QFrame::Raised);
    return bevel;
}

void SetFittedText(QLabel* label, const QString& text) {
    label->setText(text);
    // adjustSize resizes the label to its size hint but keeps the top-left corner, so only the
    // right and bottom edges move.
    label->adjustSize();
}

QSlider* MakeTrackBar(QWidget* parent, const char* name, QRect place, int low, int high, int value,
                      int pageStep) {
    auto* bar = Make<QSlider>(parent, name, place);
    bar->setOrientation(Qt::Horizontal);
    // The range is set before the value. Otherwise a start value above the default maximum of 99,
    // such as 300, would be clamped first.
    bar->setRange(low, high);
    bar->setValue(value);
    bar->setSingleStep(1);
    bar->setPageStep(pageStep);
    bar->setTickInterval(1);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

void SetTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        // Each widget follows the one before it, so a list of fewer than two widgets changes
        // nothing.
        if (previous != nullptr) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

namespace {

class ThumbLengthStyle : public QProxyStyle {
  public:
    explicit ThumbLengthStyle(int pixels) : pixels_(pixels) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_SliderLength) return pixels_;
        // Every other metric comes from the base style that the proxy wraps.
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

  private:
    int pixels_;
};

}  // namespace

void SetThumbLength(QSlider* trackBar, int pixels) {
    auto* style = new ThumbLengthStyle(pixels);
    style->setParent(trackBar);  // a widget does not own the style it is given
    trackBar->setStyle(style);
}

QImage ToImage(const Picture& picture) {
    return QImage(picture.bytes.data(), picture.width, picture.height,
                  static_cast<qsizetype>(picture.stride()), QImage::Format_BGR888)
        .copy();
}

void ShowMessageBox(QWidget* owner, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, "TORVTool", text, QMessageBox::Ok, owner);
    // exec() blocks in a local event loop until the box is closed.
    box.exec();
}

}  // namespace torv::gui

// Fonts, colours and placement shared by the windows of torvtool.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMessageBox>
#include <QRect>
#include <QSize>
#include <QString>
#include <initializer_list>

#include "Picture.h"

class QAbstractButton;
class QFrame;
class QLabel;
class QSlider;
class QWidget;

namespace torv::gui {

// The Japanese proportional Gothic face, with the fonts that stand in for it here.
QFont JapaneseFont(int pixelSize, bool bold, bool underline = false);

// Gives a widget its own text colour, so that it keeps it when its window's changes.
void SetTextColour(QWidget* widget, const QColor& colour);
void SetBackground(QWidget* widget, const QColor& colour);

// A flat, link-style button: blue text, flush left or centred, hand cursor, a dotted
// frame while it has the keyboard focus.
void MakeLinkButton(QAbstractButton* button, const QFont& font, Qt::AlignmentFlag alignment);

// Fixed client area, a close box only, centred on the desktop.
void MakeFixedDialog(QWidget* window, int width, int height);
void CentreOnDesktop(QWidget* window);

// A borderless status window with a raised frame along its edges (returned) and
// white text, centred on the desktop.
QFrame* MakeStatusWindow(QWidget* window, const char* name, const QString& title, QSize size,
                         const QColor& background, const QFont& font);

// Sets a label's text; the label grows or shrinks from its left edge to fit it.
void SetFittedText(QLabel* label, const QString& text);

// A window and its component: the component's name doubles as its objectName.
template <typename T>
T* Make(QWidget* parent, const char* name, QRect place) {
    T* widget = new T(parent);
    widget->setObjectName(name);
    widget->setGeometry(place);
    return widget;
}

// The same for a control with a caption.
template <typename T>
T* Make(QWidget* parent, const char* name, QRect place, const QString& caption) {
    T* widget = Make<T>(parent, name, place);
    widget->setText(caption);
    return widget;
}

// A horizontal track bar: one tick per step, ticks below; the arrow keys move it by
// one, Page Up and Page Down by `pageStep`.
QSlider* MakeTrackBar(QWidget* parent, const char* name, QRect place, int low, int high, int value,
                      int pageStep);
// Tab moves through `widgets` in this order.
void SetTabOrder(std::initializer_list<QWidget*> widgets);
// Gives a track bar's thumb its own length along the bar, whatever the widget style.
void SetThumbLength(QSlider* trackBar, int pixels);

QImage ToImage(const Picture& picture);

// The one message box of the program: modal, an icon, a text and an OK button.
void ShowMessageBox(QWidget* owner, const QString& text,
                    QMessageBox::Icon icon = QMessageBox::Warning);

}  // namespace torv::gui

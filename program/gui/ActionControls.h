// The controls and handler steps both action dialogs share: the directory box with
// its browse button, the quality track bar and its read-out.
#pragma once

#include <QMessageBox>
#include <QRect>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QWidget;

namespace torv::gui {

// Opens at `start`; the chosen folder, or empty when the user cancels.
using FolderChooser = std::function<QString(QWidget* owner, const QString& start)>;
using MessageShower = std::function<void(QWidget* owner, const QString& text, QMessageBox::Icon)>;

// Caption "torvtool", fixed client area, white, bold black text, centred.
void MakeActionDialog(QWidget* dialog, const char* name, int width, int height);

// Read-only, flat border, in its own regular face; starts at the default folder.
QLineEdit* MakeDirectoryEdit(QWidget* dialog, QRect place, int fontPixels);
// "参照...": a link-style button, bold blue, centred, underlined or not; it takes the
// keyboard focus like any other control.
QPushButton* MakeBrowseButton(QWidget* dialog, QRect place, bool underlined);
// The button that starts a run. It is never the dialog's default button, so Enter
// pressed anywhere in the dialog starts nothing; a click or Space does.
QPushButton* MakeRunButton(QWidget* dialog, const char* name, QRect place, const QString& caption);
// A read-out label in its own regular black face.
QLabel* MakeReadOut(QWidget* dialog, const char* name, QRect place);
// 1 to 100 at 90, ten a page, with the tool tip on what quality costs.
QSlider* MakeQualitySlider(QWidget* dialog, QRect place);

// "圧縮率：N%".
void ShowQuality(QLabel* readOut, const QSlider* trackBar);
// The chooser opens at the directory shown; a chosen folder replaces it unchanged, a
// cancel keeps it.
void ChooseDirectory(QWidget* dialog, const FolderChooser& chooser, QLineEdit* directoryEdit);

}  // namespace torv::gui

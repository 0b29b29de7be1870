/*
 * Builds the controls both action dialogs share and the two handler steps that update them. Each
 * builder creates one widget on the given dialog at the given rectangle and styles it. ShowQuality
 * and ChooseDirectory later read those widgets and write back to them.
 */
#include "ActionControls.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <algorithm>

#include "DefaultFolder.h"
#include "ImageFile.h"
#include "WindowStyle.h"

namespace torv::gui {

void MakeActionDialog(QWidget* dialog, const char* name, int width, int height) {
    dialog->setObjectName(name);
    dialog->setWindowTitle("torvtool");
    MakeFixedDialog(dialog, width, height);
    SetBackground(dialog, Qt::white);
    dialog->setFont(JapaneseFont(15, true));
    SetTextColour(dialog, Qt::black);
}

QLineEdit* MakeDirectoryEdit(QWidget* dialog, QRect place, int fontPixels) {
    auto* edit = Make<QLineEdit>(dialog, "directoryEdit", place);
    // The user cannot type a path, so the box changes only through code such as ChooseDirectory.
    edit->setReadOnly(true);
    edit->setStyleSheet("QLineEdit { border: 1px solid black; padding: 0 1px; }");  // flat
    edit->setFont(JapaneseFont(fontPixels, false));
    SetTextColour(edit, Qt::black);
    // Starts at the folder DefaultFolder picks for the executable's directory.
    edit->setText(DefaultFolder(QCoreApplication::applicationDirPath()));
    return edit;
}

QPushButton* MakeBrowseButton(QWidget* dialog, QRect place, bool underlined) {
    auto* button = Make<QPushButton>(dialog, "browseButton", place,
                                     QCoreApplication::translate("ActionControls", "参照..."));
    MakeLinkButton(button, JapaneseFont(15, true, underlined), Qt::AlignHCenter);
    button->setAutoDefault(false);
    // A caption longer than the Japanese one ("Browse...") widens the button to the right.
    button->resize(std::max(place.width(), button->sizeHint().width()), place.height());
    return button;
}

QPushButton* MakeRunButton(QWidget* dialog, const char* name, QRect place, const QString& caption) {
    auto* button = Make<QPushButton>(dialog, name, place, caption);
    // Without auto-default, focus on the button never makes it the default, so Enter does not
    // press it.
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeReadOut(QWidget* dialog, const char* name, QRect place) {
    auto* label = Make<QLabel>(dialog, name, place);
    label->setFont(JapaneseFont(15, false));
    SetTextColour(label, Qt::black);
    return label;
}

QSlider* MakeQualitySlider(QWidget* dialog, QRect place) {
    QSlider* bar = MakeTrackBar(dialog, "qualitySlider", place, MinJpegQuality, MaxJpegQuality,
                                DefaultJpegQuality, 10);
    bar->setToolTip(QCoreApplication::translate(
        "ActionControls", "圧縮率は高いほうが高画質ですがファイルサイズが大きくなります"));
    return bar;
}

// Reads the slider at call time, so 75 shows "圧縮率：75%"; the caller must call it after each change.
void ShowQuality(QLabel* readOut, const QSlider* trackBar) {
    SetFittedText(
        readOut,
        QCoreApplication::translate("ActionControls", "圧縮率：%1%").arg(trackBar->value()));
}

void ChooseDirectory(QWidget* dialog, const FolderChooser& chooser, QLineEdit* directoryEdit) {
    const QString chosen = chooser(dialog, directoryEdit->text());
    // An empty answer means a cancel, so the shown directory stays as it was.
    if (!chosen.isEmpty()) directoryEdit->setText(chosen);
}

}  // namespace torv::gui

/*
 * Opens Qt's folder-only chooser with a translatable title and returns the chosen path, or an
 * empty string when cancelled.
 */
#include "SelectFolder.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace torv::gui {

QString SelectFolder(QWidget* owner, const QString& start) {
    return QFileDialog::getExistingDirectory(
        owner, QCoreApplication::translate("SelectFolder", "フォルダを選んで下さい"), start,
        QFileDialog::ShowDirsOnly);
}

}  // namespace torv::gui

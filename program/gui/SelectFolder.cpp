#include "SelectFolder.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace torv::gui {

QString SelectFolder(QWidget* owner) {
    return QFileDialog::getExistingDirectory(
        owner, QCoreApplication::translate("SelectFolder", "フォルダを選んで下さい"), QString(),
        QFileDialog::ShowDirsOnly);
}

}  // namespace torv::gui

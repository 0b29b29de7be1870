#include "SelectFolder.h"

#include <QFileDialog>

namespace torv::gui {

QString SelectFolder(QWidget* owner) {
    return QFileDialog::getExistingDirectory(owner, "フォルダを選んで下さい", QString(),
                                             QFileDialog::ShowDirsOnly);
}

}  // namespace torv::gui

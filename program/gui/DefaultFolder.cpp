#include "DefaultFolder.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace torv::gui {
namespace {

// access() rather than the permission bits: it also answers for read-only mounts,
// access control lists and the user's groups.
bool UserMayWriteInto(const QString& directory) {
    return !directory.isEmpty() && QFileInfo(directory).isDir() &&
           access(QFile::encodeName(directory).constData(), W_OK | X_OK) == 0;
}

}  // namespace

QString DefaultFolder(const QString& programDirectory) {
    if (UserMayWriteInto(programDirectory)) return programDirectory;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (UserMayWriteInto(pictures)) return pictures;
    return QDir::homePath();
}

}  // namespace torv::gui

// Where the dialogs' directory box starts.
#pragma once

#include <QString>

namespace torv::gui {

// The program's own directory when the user may write there (a build tree, a folder
// the user installed into); else the user's pictures folder when that is a directory
// the user may write; else the home directory. A system-wide installation thus never
// offers a folder whose first save would fail.
QString DefaultFolder(const QString& programDirectory);

}  // namespace torv::gui

// Pictures of every window for the documentation, rendered without a display.
#pragma once

#include <QString>

namespace torv::gui {

// Writes main.png, save-all.png, interval-idle.png, interval-running.png,
// progress.png, shooting.png and the program's icon.png into `directory`; false when one cannot be
// written.
bool RenderWindows(const QString& directory);

}  // namespace torv::gui

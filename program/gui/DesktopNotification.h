// A note on the desktop for what ends while the user looks elsewhere.
#pragma once

#include <QString>
#include <functional>

namespace torv::gui {

// Shows summary and body through the freedesktop notification service on the session
// bus. Without a session bus or the service nothing happens; it never waits for an
// answer, so a slow service cannot hold the window thread.
void NotifyDesktop(const QString& summary, const QString& body);

using DesktopNotifier = std::function<void(const QString& summary, const QString& body)>;

// Whether one of the program's windows is the active window of the desktop.
bool ProgramIsActive();

}  // namespace torv::gui

#include "DesktopNotification.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include "Art.h"

namespace torv::gui {

void NotifyDesktop(const QString& summary, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage notify = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                         "/org/freedesktop/Notifications",
                                                         "org.freedesktop.Notifications", "Notify");
    // The desktop entry lets the desktop group the note with the program's windows.
    const QVariantMap hints{{"desktop-entry", QApplication::desktopFileName()}};
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1:
    // the server's default).
    notify << QApplication::applicationName() << 0u << QString(ProgramIconName) << summary << body
           << QStringList() << hints << -1;
    bus.send(notify);
}

bool ProgramIsActive() { return QApplication::activeWindow() != nullptr; }

}  // namespace torv::gui

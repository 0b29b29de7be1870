// While a run has been waiting a second or more (for another process's lock, or for the
// camera's answer), a status line says so; its own text comes back when the wait ends.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

#include "WindowServices.h"

class QLabel;

namespace torv::gui {

class WaitNotice : public QObject {
    Q_OBJECT
  public:
    using SetText = void (*)(QLabel* label, const QString& text);
    // line(): the status line now, or null while there is none to tell it on.
    WaitNotice(const WindowServices& services, std::function<QLabel*()> line, SetText setText);
    ~WaitNotice() override;
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

    static QString Text();

  private:
    void Look();
    void PutBack();

    const WindowServices& services_;
    std::function<QLabel*()> line_;
    SetText setText_;
    QTimer timer_;
    QPointer<QLabel> shownOn_;
    QString before_;
};

}  // namespace torv::gui

// SIGTERM and SIGHUP (a session that ends, a kill, a service manager) close TORVTool's
// windows the way the user's close requests do: a run stops after the picture in hand,
// says what it saved, and nothing is lost; then the program ends.
#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace torv::gui {

class TerminationSignals : public QObject {
  public:
    // Installs the handlers; one object per program.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  private:
    void OnSignal();
    void CloseWindows();

    QSocketNotifier* notifier_ = nullptr;
    // A window busy with a run keeps its close request for the run's end, and a message
    // may follow it: the request is made again until every window has gone.
    QTimer closing_;
};

}  // namespace torv::gui

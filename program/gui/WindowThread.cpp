#include "WindowThread.h"

#include <QEventLoop>
#include <memory>

namespace torv::gui {

void RunOffWindowThread(const std::function<void()>& work) {
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create(work));
    // Queued to this thread: an end before exec() still quits the loop once it runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
}

}  // namespace torv::gui

// Work that can wait long (a camera command, a lock another process holds) runs off the
// window thread, so that the windows keep answering; whatever it shows is still done on
// the window thread, which owns the widgets.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <functional>
#include <type_traits>
#include <utility>

namespace torv::gui {

// Runs work on a thread of its own and returns once it has ended; meanwhile the calling
// (window) thread goes on processing its events.
void RunOffWindowThread(const std::function<void()>& work);

// f() run on the thread of `window` and waited for; at once when called there.
template <typename F>
auto OnThreadOf(QObject* window, F f) {
    using Result = decltype(f());
    if (QThread::currentThread() == window->thread()) return f();
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(window, f, Qt::BlockingQueuedConnection);
    } else {
        Result result{};
        QMetaObject::invokeMethod(
            window, [&] { result = f(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

// f() run on the thread of `window` after what was sent there before, without waiting;
// at once when called there.
template <typename F>
void PostToThreadOf(QObject* window, F f) {
    if (QThread::currentThread() == window->thread())
        f();
    else
        QMetaObject::invokeMethod(window, std::move(f), Qt::QueuedConnection);
}

}  // namespace torv::gui

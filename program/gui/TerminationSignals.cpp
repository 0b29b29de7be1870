/*
 * Turns SIGTERM and SIGHUP into window close requests through a self-pipe. The handler only writes
 * a byte, and a socket notifier reads the pipe on the event loop. There it closes every visible
 * top-level window, then repeats that every 100 ms through closing_. The destructor restores the
 * default handlers and closes the pipe only if it was opened.
 */
#include "TerminationSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

namespace torv::gui {
namespace {

// The handler only writes a byte: the windows are closed from the event loop.
int signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    // The result is ignored. On a full non-blocking pipe the byte is dropped, and that is harmless
    // because one unread byte already wakes the notifier.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}

constexpr int TerminationSignalNumbers[] = {SIGTERM, SIGHUP};

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // If the pipe cannot be made, no handler is installed, and signalPipe stays -1 so the
    // destructor does nothing.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::OnSignal);
    closing_.setInterval(100);
    connect(&closing_, &QTimer::timeout, this, &TerminationSignals::CloseWindows);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    // SA_RESTART makes system calls interrupted by the signal resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int number : TerminationSignalNumbers) sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (signalPipe[0] < 0) return;
    for (int number : TerminationSignalNumbers) std::signal(number, SIG_DFL);
    close(signalPipe[0]);
    close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::OnSignal() {
    char bytes[16];
    // Draining every pending byte stops the notifier from firing again for signals already
    // handled. The non-blocking read ends the loop once the pipe is empty.
    while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    CloseWindows();
    closing_.start();
}

void TerminationSignals::CloseWindows() {
    // Hidden windows are skipped; only visible ones are asked to close.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) window->close();
}

}  // namespace torv::gui

// Starting a helper thread that takes none of the process's signals.
#pragma once

#include <pthread.h>

#include <csignal>

namespace torv {

// A thread started while an object of this class lives inherits the mask: it takes none
// of the process's signals, so that Ctrl-C's handler runs on the thread that may be
// waiting for a lock and ends that wait.
class AllSignalsBlocked {
  public:
    AllSignalsBlocked() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous_);
    }
    ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace torv

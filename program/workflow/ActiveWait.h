// Waiting for another thread's hand-over by watching for it for a while before sleeping.
#pragma once

#include <sched.h>

#include <chrono>

namespace torv {

// The two threads of a save-all run mostly hand a picture over within a fraction of a
// millisecond. A waiter that sleeps meanwhile must be woken, often with its processor,
// and an idle processor draws the driver's process away from the fetching thread's, so
// that every round trip of a fetch needs a wake-up across processors. Watching for the
// hand-over keeps both processors busy. The watcher gives way at every look to whatever
// else is ready on its processor, so that the driver's process or the thread it waits for
// does not wait for the watch to end. A wait that outlasts the watch (behind a slow enhanced
// picture) wastes it, so after one such wait the next sleeps at once.
class ActiveWait {
  public:
    using Clock = std::chrono::steady_clock;
    using Now = Clock::time_point (*)();
    static constexpr std::chrono::microseconds Watch{2000};

    // now tells the time the watch is measured by.
    explicit ActiveWait(Now now = &Clock::now) : now_(now) {}

    // Waits watch only once allowed, before the other thread starts.
    void Allow() { allowed_ = true; }

    // Returns when ready() holds, or when the watch is over or not worth it; the caller
    // then sleeps on its condition as before.
    template <typename Ready>
    void Begin(const Ready& ready) {
        start_ = now_();
        if (!allowed_ || last_ > Watch) return;
        while (!ready() && now_() - start_ < Watch) sched_yield();
    }
    // The wait is over: its length decides whether the next one watches.
    void End() { last_ = now_() - start_; }

  private:
    Now now_;
    bool allowed_ = false;
    Clock::time_point start_;
    Clock::duration last_{};
};

}  // namespace torv

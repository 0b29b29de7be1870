// The USB link between the camera and the computer, as its clients feel it: when the
// answer to each request may leave. A full-speed link answers a request 3 ms after it
// arrives, and its data pipe carries one byte a microsecond, one transfer after another.
#pragma once

#include <chrono>
#include <cstddef>

namespace torv::emulator {

enum class LinkSpeed {
    None,       // answers at once, as fast as the machine goes
    FullSpeed,  // USB 1.1 full speed
};

class Link {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Link(LinkSpeed speed) : speed_(speed) {}

    // When the answer to a request that arrived at `arrival` is complete and may be
    // sent; pipeBytes are the bytes it delivers over the data pipe (none for a control
    // request). Requests are taken in the order they arrived.
    Clock::time_point AnswerDue(Clock::time_point arrival, size_t pipeBytes);

  private:
    LinkSpeed speed_;
    Clock::time_point pipeFree_{};  // when the pipe has delivered every transfer asked so far
};

}  // namespace torv::emulator

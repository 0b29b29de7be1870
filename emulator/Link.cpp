#include "Link.h"

#include <algorithm>

namespace torv::emulator {
namespace {

constexpr std::chrono::microseconds RequestTurnaround{3000};
constexpr std::chrono::microseconds PipeTimePerByte{1};

}  // namespace

Link::Clock::time_point Link::AnswerDue(Clock::time_point arrival, size_t pipeBytes) {
    if (speed_ == LinkSpeed::None) return arrival;
    const Clock::time_point answered = arrival + RequestTurnaround;
    if (pipeBytes == 0) return answered;
    // The pipe is one: a transfer waits for the one before it to be through.
    pipeFree_ = std::max(answered, pipeFree_) + PipeTimePerByte * static_cast<long>(pipeBytes);
    return pipeFree_;
}

}  // namespace torv::emulator

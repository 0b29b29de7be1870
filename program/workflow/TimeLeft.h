// How long a run through a camera's pictures has left, from the pace of its pictures so
// far. The caller tells when each picture is through, so the estimate follows any clock.
#pragma once

#include <chrono>
#include <optional>

namespace torv {

class TimeLeft {
  public:
    using Clock = std::chrono::steady_clock;

    // Pictures that must be through before there is an estimate: fewer say more about
    // one picture than about the run's pace.
    static constexpr int PicturesMeasured = 3;

    // A run of `count` pictures, the first of which begins at `start`.
    TimeLeft(int count, Clock::time_point start) : count_(count), start_(start) {}

    // The pictures up to `number` (from 1) are through at `at`.
    void PictureThrough(int number, Clock::time_point at) {
        through_ = number;
        latest_ = at;
    }

    // Seconds until the last picture is through, at the average pace so far; none until
    // PicturesMeasured pictures are through.
    std::optional<double> Seconds() const;

  private:
    int count_;
    Clock::time_point start_;
    int through_ = 0;
    Clock::time_point latest_{};
};

}  // namespace torv

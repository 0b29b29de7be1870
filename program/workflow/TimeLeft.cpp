/*
 * Estimates the seconds left by scaling the average time per finished picture to the pictures
 * still to go.
 */
#include "TimeLeft.h"

namespace torv {

std::optional<double> TimeLeft::Seconds() const {
    if (through_ < PicturesMeasured) return std::nullopt;
    const double perPicture = std::chrono::duration<double>(latest_ - start_).count() / through_;
    return perPicture * (count_ - through_);
}

}  // namespace torv

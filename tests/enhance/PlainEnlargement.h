// The enlargement written out step by step, without shortcuts: pixel by pixel
// interpolation; a filter snapshot with a one-pixel ring and full distance sums. The
// fast code must match it exactly.
#pragma once

#include "Picture.h"

namespace torv::testing {

// The three interpolation passes on a picture already doubled by pixel repetition.
void InterpolatePlainly(Picture& e);
void FilterNeighboursPlainly(Picture& picture);

}  // namespace torv::testing

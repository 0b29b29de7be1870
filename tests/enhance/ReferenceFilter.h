// The neighbour filter written out step by step, without shortcuts: a snapshot with a
// one-pixel ring, full distance sums. The fast filter must match it exactly.
#pragma once

#include "Picture.h"

namespace torv::test {

void FilterNeighboursPlainly(Picture& picture);

}  // namespace torv::test

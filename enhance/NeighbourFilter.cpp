#include <algorithm>
#include <cstring>

#include "Enhance.h"

namespace torv {
namespace {

int Distance(const uint8_t* a, const uint8_t* b) {
    const int blue = a[0] - b[0];
    const int green = a[1] - b[1];
    const int red = a[2] - b[2];
    return blue * blue + green * green + red * red;
}

// The window's eight pixels in the fixed order: upper left, up, upper right, left,
// right, lower left, down, lower right.
using Window = const uint8_t* [8];

// C or its nearest neighbour X (the first of equally near ones), whichever has the
// smaller sum of distances to the rest of the window; C on a tie.
const uint8_t* VectorMedianOfPair(const uint8_t* centre, const Window& window) {
    int distance[8];
    int nearest = 0;
    int centreSum = 0;
    for (int k = 0; k < 8; ++k) {
        distance[k] = Distance(centre, window[k]);
        centreSum += distance[k];
        if (distance[k] < distance[nearest]) nearest = k;
    }
    if (distance[nearest] == 0) return centre;  // X has C's colour: same result either way
    const uint8_t* candidate = window[nearest];
    // In X's window, C takes X's place.
    int candidateSum = distance[nearest];
    for (int k = 0; k < 8; ++k) {
        if (k == nearest) continue;
        candidateSum += Distance(candidate, window[k]);
        if (candidateSum >= centreSum) return centre;
    }
    return candidate;
}

}  // namespace

void FilterNeighbours(Picture& picture) {
    if (picture.bytes.empty()) return;
    // Every decision reads the picture as it was; beyond its edges the nearest edge pixel
    // stands in.
    Picture filtered(picture.width, picture.height);
    const int lastRow = picture.height - 1;
    const int lastColumn = picture.width - 1;
    for (int y = 0; y <= lastRow; ++y) {
        const uint8_t* up = picture.row(std::max(y - 1, 0));
        const uint8_t* middle = picture.row(y);
        const uint8_t* down = picture.row(std::min(y + 1, lastRow));
        uint8_t* target = filtered.row(y);
        for (int x = 0; x <= lastColumn; ++x) {
            const int left = 3 * std::max(x - 1, 0);
            const int at = 3 * x;
            const int right = 3 * std::min(x + 1, lastColumn);
            const Window window = {up + left,   up + at,     up + right,   middle + left,
                                   middle + right, down + left, down + at, down + right};
            std::memcpy(target + at, VectorMedianOfPair(middle + at, window), 3);
        }
    }
    picture = std::move(filtered);
}

}  // namespace torv

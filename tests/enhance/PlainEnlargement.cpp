/*
 * Builds the enlargement steps directly from their definitions. InterpolatePlainly fills a
 * stretched picture in three averaging passes, each reading pixels set by the stretch or an
 * earlier pass; FilterNeighboursPlainly reads every window from a ringed snapshot and writes the
 * choice into the picture.
 */
#include "PlainEnlargement.h"

#include <algorithm>
#include <cstring>

namespace torv::testing {
namespace {

// Squared colour distance, at most 195075, so eight of them still fit an int.
int Distance(const uint8_t* a, const uint8_t* b) {
    int sum = 0;
    for (int c = 0; c < 3; ++c) sum += (a[c] - b[c]) * (a[c] - b[c]);
    return sum;
}

// Q(y + 1, x + 1) = E(y, x); the ring repeats the nearest edge pixel.
Picture Snapshot(const Picture& e) {
    // For a 1 x 1 picture all nine pixels of q are that one pixel.
    Picture q(e.width + 2, e.height + 2);
    for (int y = 0; y < q.height; ++y)
        for (int x = 0; x < q.width; ++x) {
            const int sourceY = std::clamp(y - 1, 0, e.height - 1);
            const int sourceX = std::clamp(x - 1, 0, e.width - 1);
            std::memcpy(q.row(y) + 3 * x, e.row(sourceY) + 3 * sourceX, 3);
        }
    return q;
}

// E(y, x) = the truncated mean of E at the given offsets, per channel.
template <size_t N>
void Average(Picture& e, int y, int x, const int (&offsets)[N][2]) {
    for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (const auto& [dy, dx] : offsets) sum += e.row(y + dy)[3 * (x + dx) + c];
        e.row(y)[3 * x + c] = static_cast<uint8_t>(sum / static_cast<int>(N));
    }
}

}  // namespace

void InterpolatePlainly(Picture& e) {
    const int corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const int sides[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
    const int ring[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    // The bounds leave the outer row and column as stretched. The side pass reads corner-pass
    // results and the ring pass reads both, so the passes must run in this order.
    for (int y = 1; y < e.height - 1; y += 2)
        for (int x = 1; x < e.width - 1; x += 2) Average(e, y, x, corners);
    for (int y = 2; y < e.height - 1; y += 2)
        for (int x = 1; x < e.width - 1; x += 2) Average(e, y, x, sides);
    for (int y = 1; y < e.height - 1; y += 2)
        for (int x = 2; x < e.width - 1; x += 2) Average(e, y, x, ring);
}

void FilterNeighboursPlainly(Picture& picture) {
    // Snapshot cannot clamp into an empty picture.
    if (picture.bytes.empty()) return;
    const Picture q = Snapshot(picture);
    const int order[8][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* centre = q.row(y + 1) + 3 * (x + 1);
            const uint8_t* window[8];
            for (int k = 0; k < 8; ++k) window[k] = q.row(y + order[k][0]) + 3 * (x + order[k][1]);
            int nearest = 0;
            // Strict < keeps the earliest window on a tie.
            for (int k = 1; k < 8; ++k)
                if (Distance(centre, window[k]) < Distance(centre, window[nearest])) nearest = k;
            const uint8_t* candidate = window[nearest];
            int centreSum = 0;
            int candidateSum = 0;
            // Example: a lone 250 among 90 greys gives centreSum 8 * 76800 = 614400 and
            // candidateSum 76800, so the speck becomes 90.
            for (int k = 0; k < 8; ++k) {
                centreSum += Distance(centre, window[k]);
                candidateSum += Distance(candidate, k == nearest ? centre : window[k]);
            }
            std::memcpy(picture.row(y) + 3 * x, candidateSum < centreSum ? candidate : centre, 3);
        }
}

}  // namespace torv::testing

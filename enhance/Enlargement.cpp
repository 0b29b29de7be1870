#include <cstring>
#include <vector>

#include "Enhance.h"

namespace torv {
namespace {

// Sets E(y, x) for every second row from firstY and every second column from firstX,
// short of the last row and column, to sum(up, row, down, i) / divisor per byte i, where
// up, row and down are rows y - 1, y and y + 1.
template <typename Sum>
void Pass(Picture& e, int firstY, int firstX, int divisor, Sum sum) {
    const int width = e.width;
    for (int y = firstY; y < e.height - 1; y += 2) {
        const uint8_t* up = e.row(y - 1);
        uint8_t* row = e.row(y);
        const uint8_t* down = e.row(y + 1);
        for (int x = firstX; x < width - 1; x += 2)
            for (int i = 3 * x; i < 3 * x + 3; ++i)
                row[i] = static_cast<uint8_t>(sum(up, row, down, i) / divisor);
    }
}

// Each pass reads only pixels that the pass does not write, so its order is free.
void Interpolate(Picture& e) {
    using Row = const uint8_t*;
    constexpr int Left = -3;
    constexpr int Right = 3;
    // Centres, from the four diagonal neighbours.
    Pass(e, 1, 1, 4, [](Row up, Row, Row down, int i) {
        return up[i + Left] + up[i + Right] + down[i + Left] + down[i + Right];
    });
    // In-betweens of even rows, from the four direct neighbours.
    Pass(e, 2, 1, 4, [](Row up, Row row, Row down, int i) {
        return up[i] + row[i + Left] + row[i + Right] + down[i];
    });
    // In-betweens of odd rows, from all eight neighbours.
    Pass(e, 1, 2, 8, [](Row up, Row row, Row down, int i) {
        return up[i + Left] + up[i] + up[i + Right] + row[i + Left] + row[i + Right] +
               down[i + Left] + down[i] + down[i + Right];
    });
}

}  // namespace

void StretchPicture(Picture& picture, int width, int height) {
    Picture stretched(width > 0 ? width : 0, height > 0 ? height : 0);
    if (picture.width > 0 && picture.height > 0) {
        std::vector<size_t> sourceOffset(stretched.width);
        for (int x = 0; x < stretched.width; ++x)
            sourceOffset[x] =
                3 * static_cast<size_t>(static_cast<int64_t>(x) * picture.width / width);
        int previousSource = -1;
        for (int y = 0; y < stretched.height; ++y) {
            const int sourceY = static_cast<int>(static_cast<int64_t>(y) * picture.height / height);
            uint8_t* target = stretched.row(y);
            // A row that repeats the source row of the row above is a copy of that row.
            if (sourceY == previousSource) {
                std::memcpy(target, stretched.row(y - 1), stretched.stride());
                continue;
            }
            const uint8_t* source = picture.row(sourceY);
            for (int x = 0; x < stretched.width; ++x)
                std::memcpy(target + 3 * x, source + sourceOffset[x], 3);
            previousSource = sourceY;
        }
    }
    picture = std::move(stretched);
}

void DoubleAndInterpolate(Picture& picture) {
    StretchPicture(picture, 2 * picture.width, 2 * picture.height);
    Interpolate(picture);
}

void EnlargePseudoSxga(Picture& picture) {
    DoubleAndInterpolate(picture);
    FilterNeighbours(picture);
}

}  // namespace torv

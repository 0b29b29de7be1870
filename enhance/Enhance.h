// The three picture improvements that save-all can apply, in its order: tone
// correction, saturation boost and the enlargement to twice the size. Each is exact to
// the bit, so that a picture saved twice comes out the same; they work on pictures of
// any size.
#pragma once

#include <array>

#include "Picture.h"

namespace torv {

// The level curve that CorrectTone applies: entry v is where byte value v is pulled
// halfway towards. All zero for a picture without pixels.
using ToneCurve = std::array<float, 256>;
ToneCurve ComputeToneCurve(const Picture& picture);

// Spreads the brightness levels over the whole range; grey stays grey.
void CorrectTone(Picture& picture);

// The saturation step of BoostSaturation on the 0-255 scale.
int BoostedSaturation(int saturation);

// Writes the boosted source into destination, which takes the source's size.
// destination and source may be the same picture.
void BoostSaturation(Picture& destination, const Picture& source);

// Nearest-neighbour stretch: each target pixel repeats the source pixel at
// floor(target * sourceSize / targetSize) in each direction; nothing is blended.
void StretchPicture(Picture& picture, int width, int height);

// Doubles width and height by pixel repetition, then recomputes the in-between pixels
// from their neighbours in three passes.
void DoubleAndInterpolate(Picture& picture);

// DoubleAndInterpolate, then FilterNeighbours.
void EnlargePseudoSxga(Picture& picture);

// Replaces each pixel by its nearest neighbour when that neighbour is the better vector
// median of the 3 x 3 window; the picture's edge pixels stand in for pixels outside it.
void FilterNeighbours(Picture& picture);

}  // namespace torv

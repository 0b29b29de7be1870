/*
 * Raises the saturation of blue-green-red pixels by going through an integer hue, saturation and
 * value. Each pixel is converted with ToHsv, its saturation is moved towards 255 by
 * BoostedSaturation, and StoreBgr rebuilds the bytes from the same hue and value. The
 * picture-level call first reshapes the destination to the source's size, then hands every pixel
 * to the active kernel.
 */
#include "Enhance.h"
#include "EnhanceKernels.h"

namespace torv {
namespace {

constexpr int BoostPercent = 105;
constexpr int SectorSize = 64;
constexpr int HueRange = 6 * SectorSize;

struct Hsv {
    int hue;
    int saturation;
    int value;
};

// Integer hue in six sectors of 64 starting at red; which of the three colour values is
// largest and smallest, with ties resolved by the order of these tests, picks the sector.
Hsv ToHsv(int r, int g, int b) {
    // Grey pixels, black included, leave here, so no later division has a zero divisor.
    if (r == g && g == b) return {0, 0, r};
    int value, smallest, hue;
    if (b < r && r < g) {
        value = g, smallest = b, hue = 64 + 64 * (g - r) / (g - b);
    } else if (b < r && b < g) {
        value = r, smallest = b, hue = 64 * (g - b) / (r - b);
    } else if (b < r) {
        // Reached with g ≤ b < r, so r - g is positive; when b equals g the hue is 384, which the
        // modulo below wraps to 0.
        value = r, smallest = g, hue = 320 + 64 * (r - b) / (r - g);
    } else if (b < g) {
        value = g, smallest = r, hue = 128 + 64 * (b - r) / (g - r);
    } else if (g < r) {
        value = b, smallest = g, hue = 256 + 64 * (r - g) / (b - g);
    } else {
        value = b, smallest = r, hue = 192 + 64 * (b - g) / (b - r);
    }
    // For r=200, g=100, b=0 the second branch gives hue 64·100/200 = 32 and saturation 200·255/200
    // = 255.
    return {hue % HueRange, (value - smallest) * 255 / value, value};
}

void StoreBgr(const Hsv& hsv, uint8_t* bgr) {
    const int v = hsv.value;
    // p is the smallest channel and t the climb across the sector. For hue 32, saturation 255,
    // value 200: p = 0 and t = 200·32/64 = 100, so sector 0 gives r=200, g=100, b=0.
    const int p = (255 - hsv.saturation) * v / 255;
    const int t = (v - p) * (hsv.hue % SectorSize) / SectorSize;
    const int rising = p + t;
    const int falling = v - t;
    int r, g, b;
    switch (hsv.hue / SectorSize) {
        case 0:
            r = v, g = rising, b = p;
            break;
        case 1:
            r = falling, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = rising;
            break;
        case 3:
            r = p, g = falling, b = v;
            break;
        case 4:
            r = rising, g = p, b = v;
            break;
        default:
            r = v, g = p, b = falling;
            break;
    }
    bgr[0] = static_cast<uint8_t>(b);
    bgr[1] = static_cast<uint8_t>(g);
    bgr[2] = static_cast<uint8_t>(r);
}

}  // namespace

int BoostedSaturation(int saturation) {
    if (saturation == 0) return 0;
    // Cuts the distance to 255 by five percent: saturation 55 becomes 255 − 200·95/100 = 65. Zero
    // stays zero, so greys stay grey.
    return 255 - (255 - saturation) * (200 - BoostPercent) / 100;
}

namespace plain {

void BoostSaturation(const uint8_t* source, uint8_t* destination, size_t pixels) {
    for (size_t i = 0; i < 3 * pixels; i += 3) {
        Hsv hsv = ToHsv(source[i + 2], source[i + 1], source[i]);
        hsv.saturation = BoostedSaturation(hsv.saturation);
        StoreBgr(hsv, destination + i);
    }
}

}  // namespace plain

void BoostSaturation(Picture& destination, const Picture& source, const EnhanceKernels& kernels) {
    if (destination.width != source.width || destination.height != source.height ||
        destination.bytes.size() != source.bytes.size())
        destination = Picture(source.width, source.height);
    kernels.boostSaturation(source.bytes.data(), destination.bytes.data(), source.bytes.size() / 3);
}

void BoostSaturation(Picture& destination, const Picture& source) {
    BoostSaturation(destination, source, ActiveEnhanceKernels());
}

}  // namespace torv

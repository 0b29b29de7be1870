/*
 * Supplies the pictures the camera takes as SceneSource callables, each called once per shot and
 * returning an encoded picture stream or nothing. Generated scenes paint a hue gradient with the
 * shot number, time and date drawn on it. A fixed scene hands back bytes read once at setup, and
 * cycled scenes encode a folder's files one after another, round again.
 */
#include "Scenes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "BitmapFont.h"
#include "Encoder.h"
#include "ImageFileEncoding.h"

namespace torv::emulator {
namespace {

constexpr int SceneWidth = 640;
constexpr int SceneHeight = 480;

// A fully saturated colour of the given hue (degrees), darkened by value (0 to 1).
Colour Hue(double degrees, double value) {
    // At 0 degrees, k is 1, 3 and 5 for the three channels, giving levels 0, 0 and 1, so only the
    // third channel is lit, at 255 times value.
    auto channel = [&](double offset) {
        double k = std::fmod(offset + degrees / 60.0, 6.0);
        double level = 1.0 - std::clamp(std::min(k, 4.0 - k), 0.0, 1.0);
        return static_cast<uint8_t>(std::lround(255.0 * value * level));
    };
    return {channel(1.0), channel(3.0), channel(5.0)};
}

// Text with a dark shadow, centred horizontally, so it reads on any background.
void DrawCentred(Picture& picture, std::string_view text, int y, int scale) {
    int x = (picture.width - TextWidth(text, scale)) / 2;
    // The shadow offset grows with the text: scale 18 gives 6 pixels, scale 7 gives 2, and it is
    // never below 1. The shadow is drawn first so the white text covers it.
    int shadow = std::max(1, scale / 3);
    DrawText(picture, text, x + shadow, y + shadow, scale, {0, 0, 0});
    DrawText(picture, text, x, y, scale, {255, 255, 255});
}

}  // namespace

Picture ShotPicture(int shot, const std::tm& time) {
    Picture picture(SceneWidth, SceneHeight);
    for (int y = 0; y < SceneHeight; ++y) {
        for (int x = 0; x < SceneWidth; ++x) {
            // y / 2 is integer division, so the hues slant down the picture, and each shot turns
            // them by 47 degrees: x 320, y 0, shot 1 gives 227 degrees.
            double hue = 360.0 * (x + y / 2) / SceneWidth + 47.0 * shot;
            Colour colour = Hue(hue, 0.45 + 0.55 * y / SceneHeight);
            uint8_t* pixel = picture.row(y) + 3 * x;
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
        }
    }
    char number[16], clock[16], date[16];
    std::snprintf(number, sizeof number, "#%d", shot);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &time);
    std::strftime(date, sizeof date, "%Y-%m-%d", &time);
    DrawCentred(picture, number, 60, 18);
    DrawCentred(picture, clock, 230, 12);
    DrawCentred(picture, date, 360, 7);
    return picture;
}

SceneSource GeneratedScenes() {
    return [shot = 0]() mutable -> std::optional<std::vector<uint8_t>> {
        std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&now, &local);
        return EncodePicture(ShotPicture(++shot, local));
    };
}

SceneSource FixedScene(const std::filesystem::path& file, std::string* error) {
    std::optional<std::vector<uint8_t>> bytes = ReadFilePrefix(file, UINT64_MAX);
    if (!bytes) {
        *error = file.string() + ": cannot read the scene";
        return nullptr;
    }
    return [bytes] { return bytes; };
}

SceneSource CycledScenes(const std::filesystem::path& folder, std::string* error) {
    // Shared, so copies of the source use one list, taken once here.
    auto files = std::make_shared<std::vector<StoredPicture>>(ListFiles(folder));
    if (files->empty()) {
        *error = folder.string() + ": no image files for the scenes";
        return nullptr;
    }
    return [files, next = size_t{0}]() mutable {
        // The counter wraps, so 3 files give 0, 1, 2, 0 and so on. A file that fails to encode
        // still takes its turn and yields nothing for that shot.
        const std::filesystem::path& file = (*files)[next++ % files->size()].path;
        std::string reason;
        std::optional<std::vector<uint8_t>> stream = EncodeImageFile(file, &reason);
        if (!stream) std::fprintf(stderr, "torv-camera: %s\n", reason.c_str());
        return stream;
    };
}

}  // namespace torv::emulator

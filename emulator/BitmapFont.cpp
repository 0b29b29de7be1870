/*
 * Writes text onto a picture of three bytes per pixel, using a built-in table of 5 x 7 glyphs.
 * DrawText looks each character up by linear search and fills a scale x scale square for each set
 * bit; FillSquare clips every square to the picture. TextWidth applies the same per-character
 * advance, so callers can measure text before placing it.
 */
#include "BitmapFont.h"

#include <algorithm>
#include <array>

namespace torv::emulator {
namespace {

// One row of five pixels per entry, the leftmost pixel in bit 4.
struct Glyph {
    char character;
    std::array<uint8_t, GlyphHeight> rows;
};

constexpr Glyph Glyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
};

// Returns null for any character not in the table, space included; DrawText then leaves a blank of
// the same width.
const Glyph* FindGlyph(char character) {
    for (const Glyph& glyph : Glyphs)
        if (glyph.character == character) return &glyph;
    return nullptr;
}

void FillSquare(Picture& picture, int left, int top, int size, Colour colour) {
    // The bounds clip a square that lies partly outside the picture; one wholly outside runs no
    // iteration.
    for (int y = std::max(top, 0); y < std::min(top + size, picture.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + size, picture.width); ++x) {
            // Three bytes per pixel, in blue, green, red order.
            uint8_t* pixel = picture.row(y) + 3 * x;
            pixel[0] = colour.blue;
            pixel[1] = colour.green;
            pixel[2] = colour.red;
        }
    }
}

}  // namespace

int TextWidth(std::string_view text, int scale) {
    // Example: "12" at scale 2 is (2 * 6 - 1) * 2 = 22 pixels wide.
    return text.empty() ? 0 : (static_cast<int>(text.size()) * (GlyphWidth + 1) - 1) * scale;
}

void DrawText(Picture& picture, std::string_view text, int x, int y, int scale, Colour colour) {
    for (char character : text) {
        if (const Glyph* glyph = FindGlyph(character)) {
            for (int row = 0; row < GlyphHeight; ++row)
                for (int column = 0; column < GlyphWidth; ++column)
                    if (glyph->rows[row] & (0x10 >> column))
                        FillSquare(picture, x + column * scale, y + row * scale, scale, colour);
        }
        // Unknown characters advance too, so the text keeps the width TextWidth gives.
        x += (GlyphWidth + 1) * scale;
    }
}

}  // namespace torv::emulator

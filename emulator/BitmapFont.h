// A tiny built-in bitmap font (5 x 7 pixels a glyph) for writing numbers onto the
// generated scenes without any font file.
#pragma once

#include <cstdint>
#include <string_view>

#include "Picture.h"

namespace torv::emulator {

struct Colour {
    uint8_t blue, green, red;
};

constexpr int GlyphWidth = 5;
constexpr int GlyphHeight = 7;

// Width in pixels of text at this scale: a glyph and a one-pixel gap per character,
// without the gap after the last.
int TextWidth(std::string_view text, int scale);

// Draws text with its top-left corner at (x, y), every font pixel a scale x scale
// square, clipped to the picture. The font has the digits and " #-.:/"; any other
// character is drawn as a blank.
void DrawText(Picture& picture, std::string_view text, int x, int y, int scale, Colour colour);

}  // namespace torv::emulator

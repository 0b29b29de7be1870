// The 54-byte header of an uncompressed 24-bit Windows bitmap with bottom-up rows.
#pragma once

#include <array>
#include <cstdint>

namespace torv {

// The header's own length, which is also the offset at which the pixel rows begin.
constexpr int BitmapHeaderSize = 54;

// Each row is padded to a multiple of four bytes: width 5 gives 15 pixel bytes, and (15 + 3) / 4 *
// 4 = 16.
constexpr uint32_t BitmapRowSize(uint32_t width) { return (width * 3 + 3) / 4 * 4; }

constexpr std::array<uint8_t, BitmapHeaderSize> BitmapHeader(uint32_t width, uint32_t height) {
    std::array<uint8_t, BitmapHeaderSize> header{};
    // Writes value little-endian, lowest byte first, into width_in_bytes bytes starting at offset.
    auto put = [&header](int offset, uint32_t value, int width_in_bytes) {
        for (int i = 0; i < width_in_bytes; ++i)
            header[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    const uint32_t pixelBytes = BitmapRowSize(width) * height;
    header[0] = 'B';
    header[1] = 'M';
    // The file size counts the header plus every padded row, so a 5 by 2 image gives 54 + 32 = 86.
    put(2, BitmapHeaderSize + pixelBytes, 4);
    put(10, BitmapHeaderSize, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(38, 2834, 4);  // 72 dots per inch
    put(42, 2834, 4);
    return header;
}

}  // namespace torv

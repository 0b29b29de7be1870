// A plain 24-bit picture: rows top first, 3 bytes per pixel in the order blue, green,
// red, rows packed without padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace torv {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 3) {}

    size_t stride() const { return static_cast<size_t>(width) * 3; }
    uint8_t* row(int y) { return bytes.data() + stride() * y; }
    const uint8_t* row(int y) const { return bytes.data() + stride() * y; }
    bool operator==(const Picture&) const = default;
};

}  // namespace torv

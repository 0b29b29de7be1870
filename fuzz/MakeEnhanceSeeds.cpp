// Writes the enhancement fuzzer's seed corpus into a directory: a flat picture, a
// picture of few levels (ties everywhere) and one of many, in sizes around whole vectors.
#include <random>

#include "SeedCorpus.h"

namespace {

// The fuzzer's layout: width - 1, height - 1, then the pixel bytes.
std::vector<uint8_t> Seed(int width, int height, int levels, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(width - 1),
                                  static_cast<uint8_t>(height - 1)};
    for (int i = 0; i < 3 * width * height; ++i)
        bytes.push_back(static_cast<uint8_t>(random() % levels * (255 / (levels - 1))));
    return bytes;
}

torv::fuzz::Seeds Seeds() {
    // Three pixel bytes, repeated: one colour all over.
    return {{"flat", {8, 2, 90, 120, 200}},
            {"few-levels", Seed(17, 5, 3, 1)},
            {"many-levels", Seed(23, 7, 256, 2)},
            {"one-pixel", Seed(1, 1, 256, 3)}};
}

}  // namespace

int main(int argc, char** argv) {
    return torv::fuzz::WriteSeedCorpus(argc, argv, "make_enhance_seeds", Seeds);
}

// Writes the decoder fuzzer's seed corpus into a directory: whole pictures, varied
// and uniform, and a few framing fragments.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StreamBuilder.h"

namespace {

using torv::testing::StreamBuilder;

bool WriteSeed(const std::filesystem::path& directory, const std::string& name,
               const std::vector<uint8_t>& bytes) {
    std::ofstream file(directory / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_decoder_seeds DIRECTORY\n");
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"uniform-dc", torv::testing::UniformPicture({160, 10})},
        {"uniform-repeat", torv::testing::UniformPicture({torv::testing::RepeatMarker})},
        {"short-picture", torv::testing::UniformPicture({176, 64, 131, 15}, 3)},
        {"escapes", StreamBuilder().Start().Marker(96, 8).Marker(96, 1).Bytes({5, 6}).End().data},
    };
    for (uint32_t seed = 1; seed <= 4; ++seed)
        seeds.emplace_back("varied-" + std::to_string(seed), torv::testing::VariedPicture(seed));
    for (const auto& [name, bytes] : seeds)
        if (!WriteSeed(directory, name, bytes)) {
            std::fprintf(stderr, "make_decoder_seeds: cannot write %s\n",
                         (directory / name).c_str());
            return 1;
        }
    return 0;
}

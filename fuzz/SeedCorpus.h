// The common main() of the seed makers: `make_NAME_seeds DIRECTORY` writes each named
// seed as a file of that name in DIRECTORY.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace torv::fuzz {

using Seeds = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Returns main()'s exit status: 0 once every seed is written.
template <typename MakeSeeds>
int WriteSeedCorpus(int argc, char** argv, const char* program, MakeSeeds makeSeeds) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s DIRECTORY\n", program);
        return 2;
    }
    const std::filesystem::path directory = argv[1];
    std::error_code ignored;  // a directory that cannot be made shows when writing
    std::filesystem::create_directories(directory, ignored);
    for (const auto& [name, bytes] : makeSeeds()) {
        std::ofstream file(directory / name, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "%s: cannot write %s\n", program, (directory / name).c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace torv::fuzz

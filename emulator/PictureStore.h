// The camera's picture memory: a folder holding one compressed picture per file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torv::emulator {

struct StoredPicture {
    std::filesystem::path path;
};

// The regular files of a folder whose names do not begin with a dot, in byte order of
// their names.
std::vector<StoredPicture> ListFiles(const std::filesystem::path& folder);

class PictureStore {
  public:
    explicit PictureStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }

    // The pictures in index order: the regular files whose names do not begin with a
    // dot, in byte order of their names. Listed afresh on every call, since someone
    // may add or remove files while the camera is serving.
    std::vector<StoredPicture> List() const { return ListFiles(folder_); }

    // Stores a new picture under NextPictureName; its name, or empty with *error set.
    std::optional<std::string> Add(const std::vector<uint8_t>& bytes, std::string* error) const;

  private:
    std::filesystem::path folder_;
};

// The name of a new picture, sorting after every name given: the digits just before
// the ".torv" ending of the last name (in byte order) counted up by one, keeping
// their width; "000001.torv" for an empty store; the last name followed by
// "-000001.torv" when it has no such digits or they are all nines.
std::string NextPictureName(const std::vector<std::string>& names);

// Up to limit bytes from the start of a file; empty when it cannot be read.
std::optional<std::vector<uint8_t>> ReadFilePrefix(const std::filesystem::path& path,
                                                   uint64_t limit);

}  // namespace torv::emulator

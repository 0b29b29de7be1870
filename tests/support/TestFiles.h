// Files for tests: whole-file reads and writes, a temporary directory that lives as
// long as the test needs it, and a private runtime directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torv::testing {

// The whole file, as bytes or as text; empty when it cannot be read.
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
std::string ReadText(const std::filesystem::path& path);
// Creates or truncates the file and writes the bytes.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// A fresh directory <temp>/<prefix>-XXXXXX (mode 0700), removed with everything in it
// on destruction. Throws when it cannot be made.
class TemporaryDirectory {
  public:
    explicit TemporaryDirectory(std::string_view prefix = "torv-test");
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
};

// Points TORV_RUNTIME_DIR of this process (and of whatever it starts or loads) at a
// fresh temporary directory; destruction restores the variable as it was and removes
// the directory.
class PrivateRuntimeDirectory {
  public:
    PrivateRuntimeDirectory();
    ~PrivateRuntimeDirectory();

    const std::filesystem::path& path() const { return directory_.path(); }

  private:
    TemporaryDirectory directory_;
    bool hadPrevious_ = false;
    std::string previous_;
};

// What another local user puts in place of a directory of ours renamed away: a link to
// a directory (of ours, mode 0700, so that only the link gives it away), or a directory
// of the user's own (made by root and given to uid 65534).
enum class Impostor { Link, OtherUsersDirectory };

// Renames directory to "<directory>.moved" and puts the impostor under its name;
// destruction puts everything back. made() is false when the impostor cannot be made
// here (another user's directory needs root): nothing was moved then.
class SwappedDirectory {
  public:
    SwappedDirectory(std::filesystem::path directory, Impostor impostor);
    ~SwappedDirectory();
    SwappedDirectory(const SwappedDirectory&) = delete;
    SwappedDirectory& operator=(const SwappedDirectory&) = delete;

    bool made() const { return made_; }
    // Where the directory itself is now.
    std::filesystem::path moved() const { return directory_.string() + ".moved"; }

  private:
    std::filesystem::path elsewhere() const { return directory_.string() + ".elsewhere"; }
    std::filesystem::path directory_;
    bool made_ = false;
};

}  // namespace torv::testing

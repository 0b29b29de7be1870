/*
 * Provides whole-file read and write helpers and three directory guards. TemporaryDirectory makes
 * a mkdtemp folder and removes it again. PrivateRuntimeDirectory owns one and points
 * TORV_RUNTIME_DIR at it for its lifetime. SwappedDirectory renames a directory aside, plants an
 * impostor and restores both on destruction.
 */
#include "TestFiles.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace torv::testing {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unopened stream yields no characters, so a missing file reads as empty.
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream is flushed and closed at the end of the statement; write errors are not
    // reported.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TemporaryDirectory::TemporaryDirectory(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces XXXXXX in place, so pattern holds the created path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory like " + pattern);
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// directory_ is made before this body runs, so path() is already valid; hadPrevious_ tells an
// unset variable apart from a set one for the destructor.
PrivateRuntimeDirectory::PrivateRuntimeDirectory() {
    if (const char* previous = std::getenv("TORV_RUNTIME_DIR")) {
        hadPrevious_ = true;
        previous_ = previous;
    }
    setenv("TORV_RUNTIME_DIR", path().c_str(), 1);
}

PrivateRuntimeDirectory::~PrivateRuntimeDirectory() {
    if (hadPrevious_)
        setenv("TORV_RUNTIME_DIR", previous_.c_str(), 1);
    else
        unsetenv("TORV_RUNTIME_DIR");
}

SwappedDirectory::SwappedDirectory(std::filesystem::path directory, Impostor impostor)
    : directory_(std::move(directory)) {
    // Without root the constructor returns with made_ false and nothing renamed.
    if (impostor == Impostor::OtherUsersDirectory && geteuid() != 0) return;
    std::filesystem::rename(directory_, moved());
    if (impostor == Impostor::Link) {
        std::filesystem::create_directory(elsewhere());
        std::filesystem::permissions(elsewhere(), std::filesystem::perms::owner_all);
        std::filesystem::create_directory_symlink(elsewhere(), directory_);
    } else {
        std::filesystem::create_directory(directory_);
        std::filesystem::permissions(directory_, std::filesystem::perms::owner_all);
        if (chown(directory_.c_str(), 65534, 65534) != 0)
            throw std::runtime_error("cannot give " + directory_.string() + " away");
    }
    made_ = true;
}

SwappedDirectory::~SwappedDirectory() {
    if (!made_) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    // remove_all on the symlink removes only the link, and elsewhere() is removed here; for the
    // other impostor elsewhere() does not exist.
    std::filesystem::remove_all(elsewhere(), ignored);
    std::filesystem::rename(moved(), directory_, ignored);
}

}  // namespace torv::testing

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Formats.h"
#include "ImageFile.h"

namespace torv {
namespace {

// Larger than any picture file within MaxImagePixels can be.
constexpr off_t MaxFileBytes = off_t{1} << 30;

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  std::string* why) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> contents;
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        *why = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        *why = "not a regular file";
    } else if (status.st_size > MaxFileBytes) {
        *why = "file too large for a picture";
    } else {
        std::vector<uint8_t> bytes(static_cast<size_t>(status.st_size));
        size_t filled = 0;
        ssize_t got = 1;
        while (filled < bytes.size() && got != 0) {
            got = read(fd, bytes.data() + filled, bytes.size() - filled);
            if (got > 0) filled += static_cast<size_t>(got);
            if (got < 0 && errno != EINTR) break;
        }
        if (got < 0) {
            *why = std::strerror(errno);
        } else {
            // A file that shrank while being read is taken as it now stands.
            bytes.resize(filled);
            contents = std::move(bytes);
        }
    }
    close(fd);
    return contents;
}

bool StartsWith(imagefile::Bytes bytes, std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::optional<Picture> Decode(imagefile::Bytes file, std::string* why) {
    if (StartsWith(file, {'B', 'M'})) return imagefile::DecodeBmp(file, why);
    if (StartsWith(file, {'P', '6'})) return imagefile::DecodePpm(file, why);
    if (StartsWith(file, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}))
        return imagefile::DecodePng(file, why);
    if (StartsWith(file, {0xff, 0xd8, 0xff})) return imagefile::DecodeJpeg(file, why);
    *why = file.empty() ? "empty file" : "not a BMP, PPM, PNG or JPEG picture";
    return std::nullopt;
}

}  // namespace

namespace imagefile {

bool AcceptableSize(long long width, long long height, std::string* why) {
    if (width < 1 || height < 1) {
        *why = "picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) +
               ")";
        return false;
    }
    if (width > MaxImageSide || height > MaxImageSide || width * height > MaxImagePixels) {
        *why = "picture too large (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return false;
    }
    return true;
}

bool WritablePicture(const Picture& picture, std::string* why) {
    if (!AcceptableSize(picture.width, picture.height, why)) return false;
    if (picture.bytes.size() != picture.stride() * picture.height) {
        *why = "picture bytes do not match its size";
        return false;
    }
    return true;
}

}  // namespace imagefile

std::optional<Picture> ReadImage(const std::filesystem::path& path, std::string* error) {
    std::string why;
    std::optional<Picture> picture;
    if (std::optional<std::vector<uint8_t>> file = ReadWholeFile(path, &why))
        picture = Decode(*file, &why);
    if (!picture && error != nullptr) *error = path.string() + ": " + why;
    return picture;
}

}  // namespace torv

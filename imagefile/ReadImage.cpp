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
constexpr uint64_t MaxFileBytes = uint64_t{1} << 30;

struct Format {
    std::initializer_list<uint8_t> signature;
    std::optional<uint64_t> (*bytesNeeded)(imagefile::Bytes head, std::string* why);
    std::optional<Picture> (*decode)(imagefile::Bytes file, std::string* why);
};

const Format Formats[] = {
    {{'B', 'M'}, imagefile::BmpBytesNeeded, imagefile::DecodeBmp},
    {{'P', '6'}, imagefile::PpmBytesNeeded, imagefile::DecodePpm},
    {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'},
     imagefile::PngBytesNeeded,
     imagefile::DecodePng},
    {{0xff, 0xd8, 0xff}, imagefile::JpegBytesNeeded, imagefile::DecodeJpeg},
};

bool StartsWith(imagefile::Bytes bytes, std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Fills bytes[from, size) from the file; false with *why set on a read error. A file
// that shrank while being read is taken as it now stands.
bool ReadInto(int fd, std::vector<uint8_t>& bytes, size_t from, std::string* why) {
    size_t filled = from;
    for (ssize_t got = 1; filled < bytes.size() && got != 0;) {
        got = read(fd, bytes.data() + filled, bytes.size() - filled);
        if (got > 0) filled += static_cast<size_t>(got);
        if (got < 0 && errno != EINTR) {
            *why = std::strerror(errno);
            return false;
        }
    }
    bytes.resize(filled);
    return true;
}

// Reads the header first and the rest only as far as the header says the picture can
// use: a file that is no picture, or declares one too large, is refused before more is
// read or allocated.
std::optional<Picture> ReadPicture(int fd, std::string* why) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        *why = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        *why = "not a regular file";
        return std::nullopt;
    }
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    std::vector<uint8_t> bytes(std::min<uint64_t>(fileSize, imagefile::HeaderBytes));
    if (!ReadInto(fd, bytes, 0, why)) return std::nullopt;
    const Format* format =
        std::find_if(std::begin(Formats), std::end(Formats),
                     [&](const Format& f) { return StartsWith(bytes, f.signature); });
    if (format == std::end(Formats)) {
        *why = bytes.empty() ? "empty file" : "not a BMP, PPM, PNG or JPEG picture";
        return std::nullopt;
    }
    std::optional<uint64_t> needed = format->bytesNeeded(bytes, why);
    if (!needed) return std::nullopt;
    const uint64_t toRead = std::min(fileSize, *needed);
    if (toRead > MaxFileBytes) {
        *why = "file too large for a picture";
        return std::nullopt;
    }
    const size_t head = bytes.size();
    if (toRead > head) {
        bytes.resize(static_cast<size_t>(toRead));
        if (!ReadInto(fd, bytes, head, why)) return std::nullopt;
    }
    return format->decode(bytes, why);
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

bool AcceptableImageSize(long long width, long long height, std::string* why) {
    std::string ignored;
    return imagefile::AcceptableSize(width, height, why != nullptr ? why : &ignored);
}

std::optional<Picture> ReadImage(const std::filesystem::path& path, std::string* error) {
    std::string why;
    std::optional<Picture> picture;
    // O_NONBLOCK: a FIFO without a writer is refused at once instead of waited for.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
    } else {
        picture = ReadPicture(fd, &why);
        close(fd);
    }
    if (!picture && error != nullptr) *error = path.string() + ": " + why;
    return picture;
}

bool ReadImageInto(const std::filesystem::path& path, Picture& picture, std::string* error) {
    // O_NONBLOCK: a FIFO without a writer is refused at once instead of waited for.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    std::string why;
    bool read = false;
    if (fd < 0) {
        why = std::strerror(errno);
    } else {
        read = ReadImageInto(fd, picture, &why);
        close(fd);
    }
    if (!read && error != nullptr) *error = path.string() + ": " + why;
    return read;
}

bool ReadImageInto(int fd, Picture& picture, std::string* error) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        imagefile::ReadPlainBmpInto(fd, static_cast<uint64_t>(status.st_size), picture))
        return true;
    std::string why;
    std::optional<Picture> whole = ReadPicture(fd, &why);
    if (!whole) {
        if (error != nullptr) *error = why;
        return false;
    }
    picture = std::move(*whole);
    return true;
}

}  // namespace torv

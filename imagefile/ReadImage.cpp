/*
 * Opens a picture by path or by descriptor, picks a decoder from the signature at the file's start
 * and passes the pixels, row by row, to a RowReceiver. ReadFile opens and closes the descriptor
 * around a read callback. ReadRows checks that the file is regular, reads a bounded head, and asks
 * the chosen format's bytesNeeded for a size bound before calling its reader. Decoders read the
 * rest of the file through ReadAt or FileReader, and check their declared dimensions with
 * AcceptableSize. ReadImageInto first tries ReadPlainBmpInto straight into the caller's Picture
 * and falls back to the general decoders.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "Formats.h"
#include "ImageFile.h"

namespace torv {
namespace {

// Larger than any picture file within MaxImagePixels can be.
constexpr uint64_t MaxFileBytes = uint64_t{1} << 30;

// signature must begin the file. bytesNeeded gives, from the head alone, a bound on the bytes the
// picture needs, or no value with *why set to refuse the file. read then decodes the whole file.
struct Format {
    std::initializer_list<uint8_t> signature;
    std::optional<uint64_t> (*bytesNeeded)(imagefile::Bytes head, std::string* why);
    bool (*read)(const imagefile::OpenFile& file, RowReceiver& rows, std::string* why);
};

// The signatures differ in their first byte, so at most one entry matches and their order does not
// change which one is chosen.
const Format Formats[] = {
    {{'B', 'M'}, imagefile::BmpBytesNeeded, imagefile::ReadBmp},
    {{'P', '6'}, imagefile::PpmBytesNeeded, imagefile::ReadPpm},
    {{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}, imagefile::PngBytesNeeded, imagefile::ReadPng},
    {{0xff, 0xd8, 0xff}, imagefile::JpegBytesNeeded, imagefile::ReadJpeg},
};

// A head shorter than the prefix never matches, so a short file is never compared past its end.
bool StartsWith(imagefile::Bytes bytes, std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// Fills head from the file's start; false with *why set on a read error. A file that
// shrank meanwhile is taken as it now stands.
bool ReadHead(int fd, std::vector<uint8_t>& head, std::string* why) {
    size_t filled = 0;
    // got starts at 1 so the loop runs at least once. A return of 0 means end of file and ends the
    // loop, and -1 with EINTR retries at the same offset. Example: a 64-byte head over a file that
    // shrank to 40 bytes reads 40 bytes, the next pread returns 0, and the head is cut to 40.
    for (ssize_t got = 1; filled < head.size() && got != 0;) {
        got = pread(fd, head.data() + filled, head.size() - filled, static_cast<off_t>(filled));
        if (got > 0) filled += static_cast<size_t>(got);
        if (got < 0 && errno != EINTR) {
            *why = std::strerror(errno);
            return false;
        }
    }
    // Formats see only bytes that were actually read, never the zeroes the vector started with.
    head.resize(filled);
    return true;
}

// Reads the header first: a file that is no picture, or declares one too large, is
// refused before more is read or allocated. The decoder then reads the rest as it goes.
bool ReadRows(int fd, RowReceiver& rows, std::string* why) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        *why = "not a regular file";
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(status.st_size);
    // The head holds at most HeaderBytes and fewer for a small file. An empty file gives an empty
    // head, which matches no signature.
    std::vector<uint8_t> head(std::min<uint64_t>(fileSize, imagefile::HeaderBytes));
    if (!ReadHead(fd, head, why)) return false;
    const Format* format =
        std::find_if(std::begin(Formats), std::end(Formats),
                     [&](const Format& f) { return StartsWith(head, f.signature); });
    if (format == std::end(Formats)) {
        *why = head.empty() ? "empty file" : "not a BMP, PPM, PNG or JPEG picture";
        return false;
    }
    std::optional<uint64_t> needed = format->bytesNeeded(head, why);
    if (!needed) return false;
    // The file is refused only when both its size and the declared need exceed MaxFileBytes.
    // PngBytesNeeded returns the largest uint64_t, so a PNG is limited by its file size. Example:
    // a 2 GiB file whose PPM header needs 30 MB passes, because min(2 GiB, 30 MB) is below 1 GiB.
    if (std::min(fileSize, *needed) > MaxFileBytes) {
        *why = "file too large for a picture";
        return false;
    }
    return format->read({fd, fileSize, head}, rows, why);
}

// The receiver writes into picture as rows arrive. The picture is returned only when every row has
// been read.
std::optional<Picture> ReadPicture(int fd, std::string* why) {
    Picture picture;
    PictureReceiver receiver(picture);
    if (!ReadRows(fd, receiver, why)) return std::nullopt;
    return picture;
}

// Runs read on path opened for reading; on failure *error (when given) names the path
// and the reason.
template <typename Read>
bool ReadFile(const std::filesystem::path& path, std::string* error, Read read) {
    // O_NONBLOCK: a FIFO without a writer is refused at once instead of waited for.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // why collects the reason from either open or the callback. The descriptor is closed as soon
    // as the callback returns, whether it succeeded or not.
    std::string why;
    bool done = false;
    if (fd < 0) {
        why = std::strerror(errno);
    } else {
        done = read(fd, &why);
        close(fd);
    }
    // *error is left untouched on success.
    if (!done && error != nullptr) *error = path.string() + ": " + why;
    return done;
}

}  // namespace

namespace imagefile {

// Loops until all size bytes have arrived, retrying on EINTR. A return of 0 at end of file counts
// as failure, so a short file never gives a partly filled buffer.
bool ReadAt(int fd, uint64_t offset, uint8_t* into, size_t size) {
    while (size > 0) {
        const ssize_t got = pread(fd, into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

// Hands out the bytes left from the last fill before reading more. at_ is the file offset of the
// next pread, so each fill continues where the last one stopped. The returned span points into
// buffer_ and is valid only until the next fill. An empty span means end of file or an error.
Bytes FileReader::Next() {
    if (unread_.empty()) {
        ssize_t got;
        do {
            got = pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(at_));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return {};
        at_ += static_cast<uint64_t>(got);
        unread_ = Bytes(buffer_.data(), static_cast<size_t>(got));
    }
    return std::exchange(unread_, {});
}

bool FileReader::Read(uint8_t* into, size_t size) {
    while (size > 0) {
        const Bytes piece = Next();
        if (piece.empty()) return false;
        const size_t taken = std::min(size, piece.size());
        std::memcpy(into, piece.data(), taken);
        // The unused tail of the piece is put back for the next call. Example: reading 10 bytes
        // from a fresh 4096-byte fill leaves 4086 bytes in unread_.
        unread_ = piece.subspan(taken);
        into += taken;
        size -= taken;
    }
    return true;
}

bool AcceptableSize(long long width, long long height, std::string* why) {
    if (width < 1 || height < 1) {
        *why = "picture has no pixels (" + std::to_string(width) + " x " + std::to_string(height) +
               ")";
        return false;
    }
    // The || chain short-circuits, so width * height is only formed once both sides are at most
    // MaxImageSide.
    if (width > MaxImageSide || height > MaxImageSide || width * height > MaxImagePixels) {
        *why = "picture too large (" + std::to_string(width) + " x " + std::to_string(height) +
               "; at most " + std::to_string(MaxImageMegapixels) + " megapixels and " +
               std::to_string(MaxImageSide) + " pixels a side)";
        return false;
    }
    return true;
}

bool WritablePicture(const Picture& picture, std::string* why) {
    if (!AcceptableSize(picture.width, picture.height, why)) return false;
    // The pixel bytes must be exactly stride() * height; any other length is refused.
    if (picture.bytes.size() != picture.stride() * picture.height) {
        *why = "picture bytes do not match its size";
        return false;
    }
    return true;
}

}  // namespace imagefile

bool PictureReceiver::Start(int width, int height, std::string* why) {
    // accept_, when set, is the caller's own extra check and can refuse a size that AcceptableSize
    // allows.
    if (accept_ && !accept_(width, height, why)) return false;
    picture_.width = width;
    picture_.height = height;
    // The buffer is sized before any RowBuffer call, so each row has room to be written.
    picture_.bytes.resize(picture_.stride() * height);
    return true;
}

bool AcceptableImageSize(long long width, long long height, std::string* why) {
    std::string ignored;
    // why may be null, in which case the reason goes to a local string and is dropped.
    return imagefile::AcceptableSize(width, height, why != nullptr ? why : &ignored);
}

std::optional<Picture> ReadImage(const std::filesystem::path& path, std::string* error) {
    std::optional<Picture> picture;
    ReadFile(path, error, [&](int fd, std::string* why) {
        picture = ReadPicture(fd, why);
        return picture.has_value();
    });
    return picture;
}

bool ReadImageRows(const std::filesystem::path& path, RowReceiver& rows, std::string* error) {
    return ReadFile(path, error, [&](int fd, std::string* why) { return ReadRows(fd, rows, why); });
}

bool ReadImageInto(const std::filesystem::path& path, Picture& picture, std::string* error) {
    return ReadFile(path, error,
                    [&](int fd, std::string* why) { return ReadImageInto(fd, picture, why); });
}

// The quick path is tried only on a regular file. When it fails, ReadRows reads again from offset
// 0 through pread, so no seek back is needed. Only the general reader's reason is reported.
bool ReadImageInto(int fd, Picture& picture, std::string* error) {
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        imagefile::ReadPlainBmpInto(fd, static_cast<uint64_t>(status.st_size), picture))
        return true;
    std::string why;
    PictureReceiver receiver(picture);
    if (ReadRows(fd, receiver, &why)) return true;
    if (error != nullptr) *error = why;
    return false;
}

}  // namespace torv

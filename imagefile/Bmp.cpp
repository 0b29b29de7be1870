/*
 * Reads uncompressed 24- and 32-bit BMP files and writes 24-bit ones. ReadLayout turns the 14-byte
 * file header and the 40-byte info header into a BmpLayout, and BmpBytesNeeded, ReadBmp and
 * BmpRows::Open each start from it, so all three apply the same checks. ReadBmp hands rows to a
 * RowReceiver in storage order, with one ReadAt per row. BmpRows reads bands of back-to-back
 * 24-bit rows with preadv. EncodeBmp lays rows out bottom-up after BitmapHeader, and WriteBmp
 * stores the result with WriteFileAtomically.
 */
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "AtomicFile.h"
#include "BitmapHeader.h"
#include "Formats.h"
#include "ImageFile.h"

namespace torv {
namespace imagefile {
namespace {

// Reads size bytes at offset as a little-endian number, shifting in the highest byte first: bytes
// 36 00 00 00 give 54. Nothing is bounds-checked, so callers must first make sure offset + size
// lies inside file; size may be at most 4.
uint32_t Little(Bytes file, size_t offset, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | file[offset + i];
    return value;
}

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t InfoHeaderSize = 40;
// Values of the info header's compression field; BitFields places three 4-byte channel masks right
// after the info header.
constexpr uint32_t Uncompressed = 0;
constexpr uint32_t BitFields = 3;

// 32-bit pixels with explicit masks are read when the masks are the usual blue, green,
// red byte positions.
bool UsualMasks(Bytes file) {
    // The masks start at byte 54, red first; the size check keeps all three reads inside file.
    constexpr size_t masks = FileHeaderSize + InfoHeaderSize;
    return file.size() >= masks + 12 && Little(file, masks, 4) == 0x00ff0000 &&
           Little(file, masks + 4, 4) == 0x0000ff00 && Little(file, masks + 8, 4) == 0x000000ff;
}

// Where the pixels of a BMP lie, from its headers alone.
struct BmpLayout {
    uint32_t pixelOffset;
    long long width, height;
    bool topDown;
    size_t pixelBytes;
    size_t rowSize;
    size_t pixelDataSize;  // the last row need not carry its fill bytes
};

// Parses and checks the headers, and on any refusal sets *why and returns empty. The 54-byte
// length is checked first, so every fixed-offset Little read below stays in bounds.
std::optional<BmpLayout> ReadLayout(Bytes file, std::string* why) {
    if (file.size() < FileHeaderSize + InfoHeaderSize) {
        *why = "truncated BMP header";
        return std::nullopt;
    }
    const uint32_t infoSize = Little(file, 14, 4);
    // Sign-extended through int32_t, so a stored height of -480 means 480 rows stored top row
    // first.
    const long long width = static_cast<int32_t>(Little(file, 18, 4));
    const long long signedHeight = static_cast<int32_t>(Little(file, 22, 4));
    const uint32_t bitsPerPixel = Little(file, 28, 2);
    const uint32_t compression = Little(file, 30, 4);
    // Longer info headers pass, since only their first 40 bytes are read; the pixel offset is then
    // checked against the declared length.
    if (infoSize < InfoHeaderSize) {
        *why = "unsupported BMP header of " + std::to_string(infoSize) + " bytes";
        return std::nullopt;
    }
    if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        *why = "unsupported BMP of " + std::to_string(bitsPerPixel) + " bits per pixel";
        return std::nullopt;
    }
    // With the usual masks, each 32-bit bit-field pixel has the same byte layout as an
    // uncompressed 32-bit pixel, so both are read alike.
    const bool plain = compression == Uncompressed ||
                       (compression == BitFields && bitsPerPixel == 32 && UsualMasks(file));
    if (!plain) {
        *why = "unsupported compressed BMP";
        return std::nullopt;
    }
    const bool topDown = signedHeight < 0;
    const long long height = topDown ? -signedHeight : signedHeight;
    // The size is checked before any product of width and height is formed.
    if (!AcceptableSize(width, height, why)) return std::nullopt;
    const uint32_t pixelOffset = Little(file, 10, 4);
    if (pixelOffset < FileHeaderSize + infoSize) {
        *why = "truncated BMP pixel data";
        return std::nullopt;
    }
    const size_t pixelBytes = bitsPerPixel / 8;
    // Example: width 5 at 3 bytes is 15 bytes, rounded up to 16; 32-bit rows never need fill.
    const size_t rowSize = (width * pixelBytes + 3) / 4 * 4;
    // The last field counts full rows except the last, which need not carry fill: width 5 and
    // height 2 at 24 bits give 16 + 15 = 31 bytes.
    return BmpLayout{pixelOffset,
                     width,
                     height,
                     topDown,
                     pixelBytes,
                     rowSize,
                     rowSize * (height - 1) + width * pixelBytes};
}

}  // namespace

// The end of the pixel data is the last byte the decoder reads; the sum is taken in 64 bits so a
// large offset cannot wrap.
std::optional<uint64_t> BmpBytesNeeded(Bytes head, std::string* why) {
    std::optional<BmpLayout> layout = ReadLayout(head, why);
    if (!layout) return std::nullopt;
    return uint64_t{layout->pixelOffset} + layout->pixelDataSize;
}

bool ReadBmp(const OpenFile& file, RowReceiver& rows, std::string* why) {
    std::optional<BmpLayout> layout = ReadLayout(file.head, why);
    if (!layout) return false;
    const auto [pixelOffset, width, height, topDown, pixelBytes, rowSize, needed] = *layout;
    // Checked before Start, so a truncated file is refused before the receiver allocates for its
    // size.
    if (file.size < uint64_t{pixelOffset} + needed) {
        *why = "truncated BMP pixel data";
        return false;
    }
    if (!rows.Start(static_cast<int>(width), static_cast<int>(height), why)) return false;
    // A 32-bit row is read into this scratch row and then narrowed; 24-bit rows already have the
    // receiver's blue, green, red layout and go straight into its buffer.
    std::vector<uint8_t> stored(pixelBytes == 4 ? width * 4 : 0);
    // In the file's order, so that the file is read from start to end.
    for (int s = 0; s < height; ++s) {
        // s counts stored rows; in a bottom-up file, stored row 0 is picture row height - 1.
        const int y = topDown ? s : static_cast<int>(height) - 1 - s;
        uint8_t* target = rows.RowBuffer(y);
        uint8_t* source = pixelBytes == 3 ? target : stored.data();
        // Only the pixel bytes of the row are read, skipping its fill.
        if (!ReadAt(file.fd, pixelOffset + uint64_t{rowSize} * s, source, width * pixelBytes)) {
            *why = "truncated BMP pixel data";
            return false;
        }
        // Keeps the first three bytes of each 4-byte pixel and drops the fourth.
        if (pixelBytes == 4)
            for (int x = 0; x < width; ++x, source += 4, target += 3)
                std::memcpy(target, source, 3);
        rows.RowDone(y);
    }
    return true;
}

// Sizes picture from the header and fills all rows with one Read; resize keeps the existing
// capacity, so a picture of the same size or smaller needs no new allocation.
bool ReadPlainBmpInto(int fd, uint64_t fileSize, Picture& picture) {
    std::optional<BmpRows> rows = BmpRows::Open(fd, fileSize);
    if (!rows) return false;
    picture.width = rows->width();
    picture.height = rows->height();
    picture.bytes.resize(picture.stride() * picture.height);
    return rows->Read(0, picture.height, picture.bytes.data());
}

}  // namespace imagefile

// Reads the 54 header bytes with pread at offset 0, so the file position of fd is left as it was.
std::optional<BmpRows> BmpRows::Open(int fd, uint64_t fileSize) {
    uint8_t header[imagefile::FileHeaderSize + imagefile::InfoHeaderSize];
    if (pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return std::nullopt;
    std::string why;
    std::optional<imagefile::BmpLayout> layout = imagefile::ReadLayout(header, &why);
    // Only 24-bit rows without fill are taken, so rows lie back to back: width 640 gives rowSize
    // 1920 = 640 * 3, while width 5 gives 16 rather than 15 and is refused.
    if (!layout || layout->pixelBytes != 3 ||
        layout->rowSize != static_cast<size_t>(layout->width) * 3 ||
        fileSize < uint64_t{layout->pixelOffset} + layout->pixelDataSize)
        return std::nullopt;
    return BmpRows(fd, static_cast<int>(layout->width), static_cast<int>(layout->height),
                   layout->topDown, layout->pixelOffset);
}

// Bottom-up, picture rows first to first + count - 1 are stored from height - first - count on:
// height 100, first 0 and count 16 read stored rows 84 to 99, and the first of these lands in band
// row 15.
bool BmpRows::Read(int first, int count, uint8_t* band) {
    const size_t stride = static_cast<size_t>(width_) * 3;
    // The band's rows lie together in the file, in reverse order unless it is top-down.
    const int firstStored = topDown_ ? first : height_ - first - count;
    // preadv takes at most IOV_MAX buffers, so longer bands are read in chunks of that many rows.
    iovec rows[IOV_MAX];
    for (int done = 0; done < count; done += IOV_MAX) {
        const int chunk = std::min(count - done, IOV_MAX);
        for (int i = 0; i < chunk; ++i) {
            const int stored = done + i;
            rows[i] = {band + stride * (topDown_ ? stored : count - 1 - stored), stride};
        }
        const ssize_t wanted = static_cast<ssize_t>(stride) * chunk;
        const off_t offset = pixelOffset_ + static_cast<off_t>(stride) * (firstStored + done);
        // A short read counts as failure too, and failed_ stays set for later calls to failed().
        if (preadv(fd_, rows, chunk, offset) != wanted) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

// Picture row y becomes stored row height - 1 - y. Only stride bytes are copied per row, so the
// fill bytes keep the zeros the vector was created with.
std::optional<std::vector<uint8_t>> EncodeBmp(const Picture& picture, std::string* error) {
    std::string why;
    if (!imagefile::WritablePicture(picture, &why)) {
        if (error != nullptr) *error = why;
        return std::nullopt;
    }
    const size_t rowSize = BitmapRowSize(picture.width);
    const auto header = BitmapHeader(picture.width, picture.height);
    std::vector<uint8_t> bytes(header.size() + rowSize * picture.height);
    std::copy(header.begin(), header.end(), bytes.begin());
    uint8_t* pixels = bytes.data() + header.size();
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(pixels + rowSize * (picture.height - 1 - y), picture.row(y), picture.stride());
    return bytes;
}

bool WriteBmp(const Picture& picture, const FileTarget& target, std::string* error) {
    std::string why;
    const std::optional<std::vector<uint8_t>> bytes = EncodeBmp(picture, &why);
    if (!bytes) {
        if (error != nullptr) *error = target.path.string() + ": " + why;
        return false;
    }
    return WriteFileAtomically(target, {*bytes}, error);
}

}  // namespace torv

// The decoders and encoders behind ImageFile.h. The decoders read an open file as they
// go and hand its rows over one at a time. Their messages give the reason only; the
// callers prefix the path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ImageFile.h"
#include "Picture.h"

namespace torv::imagefile {

using Bytes = std::span<const uint8_t>;

// True when a picture of width x height may be created; otherwise sets *why.
bool AcceptableSize(long long width, long long height, std::string* why);
// The same for a picture to be written, whose bytes must also match its size.
bool WritablePicture(const Picture& picture, std::string* why);

// The most bytes of a file starting with head that its decoder can use, as its header
// declares them; empty, with *why set, when the header alone refuses the picture.
// HeaderBytes of the file (or all of it, when shorter) are enough to tell. PNG and
// JPEG pictures are compressed: their header bounds the picture, not the file.
constexpr size_t HeaderBytes = 4096;
std::optional<uint64_t> BmpBytesNeeded(Bytes head, std::string* why);
std::optional<uint64_t> PpmBytesNeeded(Bytes head, std::string* why);
std::optional<uint64_t> PngBytesNeeded(Bytes head, std::string* why);
std::optional<uint64_t> JpegBytesNeeded(Bytes head, std::string* why);

// A picture file open for reading, with its first bytes already read.
struct OpenFile {
    int fd;
    uint64_t size;
    Bytes head;  // the first HeaderBytes, or the whole file when shorter
};

// Exactly size bytes of the file from offset on; false when it ends first or cannot be
// read.
bool ReadAt(int fd, uint64_t offset, uint8_t* into, size_t size);

// A file read from its start in pieces of a fixed size, for the compressed formats.
class FileReader {
  public:
    explicit FileReader(int fd) : fd_(fd), buffer_(64 * 1024) {}
    // The next bytes of the file; empty at its end or when it cannot be read.
    Bytes Next();
    // Exactly size bytes into `into`; false when the file ends first.
    bool Read(uint8_t* into, size_t size);

  private:
    int fd_;
    uint64_t at_ = 0;
    std::vector<uint8_t> buffer_;
    Bytes unread_;
};

// Each reader checks the picture's size before RowReceiver::Start and fails with *why
// set on a damaged or truncated file (the rows handed over until then mean nothing).
bool ReadBmp(const OpenFile& file, RowReceiver& rows, std::string* why);
// Reads a 24-bit BMP whose rows need no fill bytes from fd (a regular file of fileSize
// bytes) straight into picture's rows, reusing its storage. False when the file is any
// other kind or holds less than its header promises: the caller then reads it whole.
bool ReadPlainBmpInto(int fd, uint64_t fileSize, Picture& picture);
bool ReadPpm(const OpenFile& file, RowReceiver& rows, std::string* why);
bool ReadPng(const OpenFile& file, RowReceiver& rows, std::string* why);
bool ReadJpeg(const OpenFile& file, RowReceiver& rows, std::string* why);

// The APP1 payload ("Exif\0\0" and the tags) telling metadata and the picture's size;
// empty when it cannot be built.
std::vector<uint8_t> ExifBlock(const JpegMetadata& metadata, int width, int height);

}  // namespace torv::imagefile

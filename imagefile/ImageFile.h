// Reading and writing picture files as torv::Picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "LocalTime.h"
#include "Picture.h"

namespace torv {

// Pictures beyond these sizes are refused before anything is allocated for them, so
// that a hostile header cannot make a reader allocate without bound.
constexpr int MaxImageSide = 16384;
constexpr int MaxImageMegapixels = 100;
constexpr long long MaxImagePixels = MaxImageMegapixels * 1000LL * 1000;

// True when a picture of this size can be read and written; otherwise *why (when
// given) says why not.
bool AcceptableImageSize(long long width, long long height, std::string* why = nullptr);

// Reads a BMP (uncompressed 24 or 32 bits, either row order), binary PPM (P6), PNG or
// JPEG file, recognised by its content. On failure *error (when given) names the path
// and the reason.
std::optional<Picture> ReadImage(const std::filesystem::path& path, std::string* error = nullptr);

// Where a reader puts a picture's rows, for a caller that need not hold it whole: each
// row (width * 3 bytes, blue, green, red) is written where RowBuffer says, then handed
// over with RowDone. Rows come each once, in the file's order, which may be bottom up.
class RowReceiver {
  public:
    virtual ~RowReceiver() = default;
    // Once, before any row, with a size within the limits above. False (with *why) turns
    // the picture down by its size: nothing more of it is read.
    virtual bool Start(int width, int height, std::string* why) = 0;
    virtual uint8_t* RowBuffer(int y) = 0;
    virtual void RowDone(int /*y*/) {}
};

// The rows into a whole picture; a picture that `accept` (when given) turns down by its
// size is not read any further.
class PictureReceiver : public RowReceiver {
  public:
    using SizeCheck = std::function<bool(int width, int height, std::string* why)>;
    explicit PictureReceiver(Picture& picture, SizeCheck accept = nullptr)
        : picture_(picture), accept_(std::move(accept)) {}
    bool Start(int width, int height, std::string* why) override;
    uint8_t* RowBuffer(int y) override { return picture_.row(y); }

  private:
    Picture& picture_;
    SizeCheck accept_;
};

// Reads any file ReadImage reads, a row at a time: only the decoder's own state is held,
// except for an interlaced PNG (whose passes each cover the whole picture) and a
// progressive JPEG (libjpeg keeps its coefficients). False with *error set as ReadImage.
bool ReadImageRows(const std::filesystem::path& path, RowReceiver& rows,
                   std::string* error = nullptr);

// ReadImage into picture, reusing its storage. A 24-bit BMP whose rows need no fill
// bytes is read straight into the picture's rows; any other file as ReadImage reads it.
// On failure picture holds no meaningful pixels.
bool ReadImageInto(const std::filesystem::path& path, Picture& picture,
                   std::string* error = nullptr);
// The same for a file open for reading at its start. What it reads is the file as it
// was opened, however its name is reused meanwhile.
bool ReadImageInto(int fd, Picture& picture, std::string* error = nullptr);

// The rows of a 24-bit BMP whose rows need no fill bytes, read from an open file a band
// at a time as a writer asks for them, so that the picture is never held whole.
class BmpRows {
  public:
    // Empty when fd (a regular file of fileSize bytes) holds any other kind of picture,
    // or less than its header promises.
    static std::optional<BmpRows> Open(int fd, uint64_t fileSize);
    int width() const { return width_; }
    int height() const { return height_; }
    // Rows first to first + count - 1, top row first, into band (count * width * 3
    // bytes); false when the file no longer holds them.
    bool Read(int first, int count, uint8_t* band);
    // Whether a Read has failed.
    bool failed() const { return failed_; }

  private:
    BmpRows(int fd, int width, int height, bool topDown, uint32_t pixelOffset)
        : fd_(fd), width_(width), height_(height), topDown_(topDown), pixelOffset_(pixelOffset) {}

    int fd_;
    int width_, height_;
    bool topDown_;
    uint32_t pixelOffset_;
    bool failed_ = false;
};

// A 24-bit uncompressed bottom-up BMP in memory; on failure *error (when given) says why.
std::optional<std::vector<uint8_t>> EncodeBmp(const Picture& picture, std::string* error = nullptr);
// Writes EncodeBmp's result. The file appears whole or not at all.
bool WriteBmp(const Picture& picture, const FileTarget& target, std::string* error = nullptr);

// The JPEG quality range, and the quality used where none is chosen.
constexpr int MinJpegQuality = 1;
constexpr int MaxJpegQuality = 100;
constexpr int DefaultJpegQuality = 90;

// What a JPEG tells about itself beside its pixels, as Exif tags (with the picture's
// width and height). Empty metadata writes no Exif block at all.
struct JpegMetadata {
    std::string model;     // the camera's model; empty: none
    std::string software;  // the writing program and its version; empty: none
    // The moment of the shot, where it is known; the file's modification time is set to
    // it as well. Never guessed: a picture of unknown date carries none.
    std::optional<LocalTime> captured;
    // An earlier file's Exif block (ReadExifBlock): its tags are kept, but for those
    // given above and the picture's size, and without its thumbnail of the old picture.
    std::vector<uint8_t> carried;
    bool empty() const { return model.empty() && software.empty() && !captured && carried.empty(); }
    bool operator==(const JpegMetadata&) const = default;
};

// The Exif block (the APP1 payload from "Exif\0\0" on) of a JPEG file; empty when the
// file is no JPEG, has none or cannot be read.
std::vector<uint8_t> ReadExifBlock(const std::filesystem::path& path);

// Compresses into a baseline JPEG in memory at quality 1 to 100, with the encoder's
// defaults otherwise. The Exif block, when there is one, follows the JFIF header; it
// changes no other byte.
std::optional<std::vector<uint8_t>> EncodeJpeg(const Picture& picture, int quality,
                                               const JpegMetadata& metadata = {},
                                               std::string* error = nullptr);

// Writes EncodeJpeg's result. The file appears whole or not at all.
bool WriteJpeg(const Picture& picture, const FileTarget& target, int quality,
               const JpegMetadata& metadata, std::string* error = nullptr);
// The same, compressing into buffer: a caller that writes one picture after another
// passes the same buffer each time, which then stops growing after the first few.
bool WriteJpeg(const Picture& picture, const FileTarget& target, int quality,
               const JpegMetadata& metadata, std::vector<uint8_t>& buffer,
               std::string* error = nullptr);
// The same from a bitmap's rows, each band compressed as soon as it is read: the same
// bytes as the picture would give, without a copy of the whole picture in between.
bool WriteJpeg(BmpRows& rows, const FileTarget& target, int quality, const JpegMetadata& metadata,
               std::vector<uint8_t>& buffer, std::string* error = nullptr);

}  // namespace torv

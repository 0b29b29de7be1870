// libjpeg reports errors through its error manager; error_exit must not return, so it
// jumps back to the setjmp of the function that drives the codec. The frames it skips
// belong to libjpeg and to the callbacks below, none of which holds anything with a
// destructor at that moment.
#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

// After jpeglib.h, which it builds on.
#include <jerror.h>

#include "AtomicFile.h"
#include "Formats.h"
#include "ImageFile.h"

namespace torv {
namespace imagefile {
namespace {

// A hostile progressive file can hold thousands of tiny scans, each costing a pass
// over the whole picture.
constexpr int MaxScans = 500;

struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = "";
    char warning[JMSG_LENGTH_MAX] = "";
};

JpegErrors& ErrorsOf(j_common_ptr codec) { return *reinterpret_cast<JpegErrors*>(codec->err); }

[[noreturn]] void Stop(j_common_ptr codec, const char* message) {
    JpegErrors& errors = ErrorsOf(codec);
    std::snprintf(errors.message, sizeof errors.message, "%s", message);
    std::longjmp(errors.jump, 1);
}

[[noreturn]] void StopOnError(j_common_ptr codec) {
    char message[JMSG_LENGTH_MAX];
    codec->err->format_message(codec, message);
    Stop(codec, message);
}

// Warnings mean damaged data (a truncated file among them), which refuses the picture:
// decoding stops at the first, so a few bytes declaring a large picture cost little.
// Its text is kept for the caller, and nothing is printed.
void StopAtFirstWarning(j_common_ptr codec, int level) {
    JpegErrors& errors = ErrorsOf(codec);
    if (level >= 0) return;
    ++errors.manager.num_warnings;
    codec->err->format_message(codec, errors.warning);
    std::longjmp(errors.jump, 1);
}

jpeg_error_mgr* Install(JpegErrors* errors) {
    jpeg_std_error(&errors->manager);
    errors->manager.error_exit = StopOnError;
    errors->manager.emit_message = StopAtFirstWarning;
    return &errors->manager;
}

void LimitScans(j_common_ptr codec) {
    if (reinterpret_cast<j_decompress_ptr>(codec)->input_scan_number > MaxScans)
        Stop(codec, "too many scans");
}

// CMYK as Adobe writes it (inverted) and plain CMYK, to blue, green, red.
void CmykToBgr(const JSAMPLE* cmyk, uint8_t* bgr, int width, bool inverted) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const int k = inverted ? cmyk[3] : 255 - cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
            bgr[2 - c] = static_cast<uint8_t>(ink * k / 255);
        }
    }
}

// The compressed bytes, read from the file as libjpeg asks for them.
struct FileSource {
    jpeg_source_mgr manager{};
    FileReader* file = nullptr;
};

void StartSource(j_decompress_ptr) {}

boolean FillSource(j_decompress_ptr codec) {
    auto* source = reinterpret_cast<FileSource*>(codec->src);
    const Bytes piece = source->file->Next();
    // The file ended before the picture did: a warning, which refuses it.
    if (piece.empty()) WARNMS(codec, JWRN_JPEG_EOF);
    source->manager.next_input_byte = piece.data();
    source->manager.bytes_in_buffer = piece.size();
    return TRUE;
}

void SkipSource(j_decompress_ptr codec, long count) {
    jpeg_source_mgr& source = *codec->src;
    while (count > static_cast<long>(source.bytes_in_buffer)) {
        count -= static_cast<long>(source.bytes_in_buffer);
        FillSource(codec);
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void EndSource(j_decompress_ptr) {}

bool Decompress(jpeg_decompress_struct* codec, RowReceiver* rows, std::string* why) {
    if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(codec)).jump) != 0) return false;
    jpeg_read_header(codec, TRUE);
    if (!AcceptableSize(codec->image_width, codec->image_height, why)) return false;
    const bool cmyk = codec->jpeg_color_space == JCS_CMYK || codec->jpeg_color_space == JCS_YCCK;
    codec->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(codec);
    const int width = static_cast<int>(codec->output_width);
    if (!rows->Start(width, static_cast<int>(codec->output_height), why)) return false;
    JSAMPARRAY cmykRow = cmyk ? (*codec->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(codec),
                                                            JPOOL_IMAGE, codec->output_width * 4, 1)
                              : nullptr;
    while (codec->output_scanline < codec->output_height) {
        const int y = static_cast<int>(codec->output_scanline);
        uint8_t* target = rows->RowBuffer(y);
        JSAMPROW row = cmyk ? cmykRow[0] : target;
        jpeg_read_scanlines(codec, &row, 1);
        if (cmyk) CmykToBgr(row, target, width, codec->saw_Adobe_marker);
        rows->RowDone(y);
    }
    jpeg_finish_decompress(codec);
    return true;
}

// Compressed bytes gathered in a vector that grows as libjpeg fills it. The vector
// keeps its whole size between pictures, so that a buffer passed again is neither
// reallocated nor cleared; `used` says how much of it the last picture took.
struct VectorDestination {
    jpeg_destination_mgr manager{};
    std::vector<uint8_t>* bytes = nullptr;
    size_t used = 0;
};

VectorDestination& DestinationOf(j_compress_ptr codec) {
    return *reinterpret_cast<VectorDestination*>(codec->dest);
}

void Grow(j_compress_ptr codec, size_t size) {
    VectorDestination& destination = DestinationOf(codec);
    const size_t used = destination.bytes->size() - destination.manager.free_in_buffer;
    try {
        destination.bytes->resize(size);
    } catch (const std::bad_alloc&) {
        Stop(reinterpret_cast<j_common_ptr>(codec), "out of memory");
    }
    destination.manager.next_output_byte = destination.bytes->data() + used;
    destination.manager.free_in_buffer = size - used;
}

void StartDestination(j_compress_ptr codec) {
    VectorDestination& destination = DestinationOf(codec);
    destination.manager.free_in_buffer = destination.bytes->size();
    Grow(codec, std::max<size_t>(destination.bytes->size(), 64 * 1024));
}

boolean GrowDestination(j_compress_ptr codec) {
    DestinationOf(codec).manager.free_in_buffer = 0;
    Grow(codec, DestinationOf(codec).bytes->size() * 2);
    return TRUE;
}

void EndDestination(j_compress_ptr codec) {
    VectorDestination& destination = DestinationOf(codec);
    destination.used = destination.bytes->size() - destination.manager.free_in_buffer;
}

// Points rows[0, count) at the picture's rows first to first + count - 1; false when
// they cannot be had.
using RowSupplier = std::function<bool(int first, int count, JSAMPROW* rows)>;

// The most rows libjpeg's default sampling takes in one go: a band of 16, whose chroma
// is subsampled together.
constexpr int BandRows = 16;

bool Compress(jpeg_compress_struct* codec, int width, int height, int quality,
              const std::vector<uint8_t>& exif, const RowSupplier& supply) {
    if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(codec)).jump) != 0) return false;
    codec->image_width = static_cast<JDIMENSION>(width);
    codec->image_height = static_cast<JDIMENSION>(height);
    codec->input_components = 3;
    // The picture's blue-green-red rows go in as they are.
    codec->in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(codec);
    jpeg_set_quality(codec, quality, TRUE);
    jpeg_start_compress(codec, TRUE);
    if (!exif.empty())
        jpeg_write_marker(codec, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
    JSAMPROW rows[BandRows];
    while (codec->next_scanline < codec->image_height) {
        const int first = static_cast<int>(codec->next_scanline);
        const int count = std::min(BandRows, height - first);
        if (!supply(first, count, rows))
            Stop(reinterpret_cast<j_common_ptr>(codec), "the picture's rows cannot be read");
        jpeg_write_scanlines(codec, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(codec);
    return true;
}

// Compresses into buffer; the number of its bytes used, or 0 with *why set.
size_t CompressInto(int width, int height, int quality, const JpegMetadata& metadata,
                    const RowSupplier& supply, std::vector<uint8_t>& buffer, std::string* why) {
    if (quality < 1 || quality > 100) {
        *why = "JPEG quality " + std::to_string(quality) + " is outside 1 to 100";
        return 0;
    }
    JpegErrors errors;
    VectorDestination destination;
    destination.bytes = &buffer;
    destination.manager.init_destination = StartDestination;
    destination.manager.empty_output_buffer = GrowDestination;
    destination.manager.term_destination = EndDestination;
    jpeg_compress_struct codec{};
    codec.err = Install(&errors);
    jpeg_create_compress(&codec);
    codec.dest = &destination.manager;
    const std::vector<uint8_t> exif =
        metadata.empty() ? std::vector<uint8_t>() : ExifBlock(metadata, width, height);
    const bool compressed = Compress(&codec, width, height, quality, exif, supply);
    jpeg_destroy_compress(&codec);
    if (compressed) return destination.used;
    *why = std::string("JPEG compression failed: ") + errors.message;
    return 0;
}

size_t CompressInto(const Picture& picture, int quality, const JpegMetadata& metadata,
                    std::vector<uint8_t>& buffer, std::string* why) {
    if (!WritablePicture(picture, why)) return 0;
    // libjpeg only reads the rows it is given.
    const auto supply = [&](int first, int count, JSAMPROW* rows) {
        for (int k = 0; k < count; ++k) rows[k] = const_cast<uint8_t*>(picture.row(first + k));
        return true;
    };
    return CompressInto(picture.width, picture.height, quality, metadata, supply, buffer, why);
}

size_t CompressInto(BmpRows& bitmap, int quality, const JpegMetadata& metadata,
                    std::vector<uint8_t>& buffer, std::string* why) {
    const size_t stride = static_cast<size_t>(bitmap.width()) * 3;
    std::vector<uint8_t> band(stride * BandRows);
    const auto supply = [&](int first, int count, JSAMPROW* rows) {
        for (int k = 0; k < count; ++k) rows[k] = band.data() + stride * k;
        return bitmap.Read(first, count, band.data());
    };
    return CompressInto(bitmap.width(), bitmap.height(), quality, metadata, supply, buffer, why);
}

// Writes the first `used` bytes of buffer, or reports why there are none. A picture
// whose moment is known is dated by it in the file system too.
bool WriteCompressed(size_t used, const std::vector<uint8_t>& buffer, const FileTarget& target,
                     const JpegMetadata& metadata, const std::string& why, std::string* error) {
    if (used == 0) {
        if (error != nullptr) *error = target.path.string() + ": " + why;
        return false;
    }
    std::optional<std::chrono::system_clock::time_point> modified;
    if (metadata.captured) modified = InstantOf(*metadata.captured);
    return WriteFileAtomically(target, {ByteSpan(buffer.data(), used)}, error,
                               SpecialOutput::WriteThrough, modified);
}

}  // namespace

std::optional<uint64_t> JpegBytesNeeded(Bytes head, std::string* why) {
    // The frame header (SOF0 to SOF15 but DHT, JPG and DAC) gives the size; the
    // segments before it are skipped by their lengths.
    auto big16 = [&](size_t at) { return head[at] << 8 | head[at + 1]; };
    for (size_t at = 2; at + 9 <= head.size() && head[at] == 0xff;) {
        const uint8_t marker = head[at + 1];
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame) {
            if (!AcceptableSize(big16(at + 7), big16(at + 5), why)) return std::nullopt;
            break;
        }
        at += 2 + big16(at + 2);
    }
    return std::numeric_limits<uint64_t>::max();
}

bool ReadJpeg(const OpenFile& file, RowReceiver& rows, std::string* why) {
    JpegErrors errors;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = LimitScans;
    FileReader reader(file.fd);
    FileSource source;
    source.file = &reader;
    source.manager.init_source = StartSource;
    source.manager.fill_input_buffer = FillSource;
    source.manager.skip_input_data = SkipSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = EndSource;
    jpeg_decompress_struct codec{};
    codec.err = Install(&errors);
    jpeg_create_decompress(&codec);
    codec.progress = &progress;
    codec.src = &source.manager;
    std::string sizeProblem;
    const bool decoded = Decompress(&codec, &rows, &sizeProblem);
    jpeg_destroy_decompress(&codec);
    if (decoded && errors.manager.num_warnings == 0) return true;
    if (!sizeProblem.empty())
        *why = sizeProblem;
    else if (errors.manager.num_warnings > 0)
        *why = std::string("damaged JPEG: ") + errors.warning;
    else
        *why = std::string("unreadable JPEG: ") + errors.message;
    return false;
}

}  // namespace imagefile

std::optional<std::vector<uint8_t>> EncodeJpeg(const Picture& picture, int quality,
                                               const JpegMetadata& metadata, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    const size_t used = imagefile::CompressInto(picture, quality, metadata, bytes, &why);
    if (used == 0) {
        if (error != nullptr) *error = why;
        return std::nullopt;
    }
    bytes.resize(used);
    return bytes;
}

bool WriteJpeg(const Picture& picture, const FileTarget& target, int quality,
               const JpegMetadata& metadata, std::string* error) {
    std::vector<uint8_t> buffer;
    return WriteJpeg(picture, target, quality, metadata, buffer, error);
}

bool WriteJpeg(const Picture& picture, const FileTarget& target, int quality,
               const JpegMetadata& metadata, std::vector<uint8_t>& buffer, std::string* error) {
    std::string why;
    const size_t used = imagefile::CompressInto(picture, quality, metadata, buffer, &why);
    return imagefile::WriteCompressed(used, buffer, target, metadata, why, error);
}

bool WriteJpeg(BmpRows& rows, const FileTarget& target, int quality, const JpegMetadata& metadata,
               std::vector<uint8_t>& buffer, std::string* error) {
    std::string why;
    const size_t used = imagefile::CompressInto(rows, quality, metadata, buffer, &why);
    return imagefile::WriteCompressed(used, buffer, target, metadata, why, error);
}

}  // namespace torv

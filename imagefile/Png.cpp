#include <png.h>

#include <csetjmp>
#include <cstring>
#include <limits>

#include "Formats.h"

namespace torv::imagefile {
namespace {

// libpng reports errors through these callbacks; an error jumps back to the setjmp in
// ReadPixels, so no frame between holds anything with a destructor.
struct PngSource {
    FileReader file;
    std::string message;
};

void ReadFromFile(png_structp png, png_bytep data, size_t length) {
    if (!static_cast<PngSource*>(png_get_io_ptr(png))->file.Read(data, length))
        png_error(png, "truncated PNG data");
}

[[noreturn]] void StopOnError(png_structp png, png_const_charp message) {
    static_cast<PngSource*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Any colour type and depth becomes 8-bit blue, green, red without alpha.
void RequestBgr(png_structp png, png_infop info) {
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_read_update_info(png, info);
}

// An interlaced picture's passes each cover the whole picture, so it is gathered whole
// in `whole` before its rows are handed over.
bool ReadPixels(png_structp png, png_infop info, RowReceiver* rows, std::vector<uint8_t>* whole,
                std::string* why) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_info(png, info);
    if (!AcceptableSize(png_get_image_width(png, info), png_get_image_height(png, info), why))
        return false;
    const int passes = png_set_interlace_handling(png);
    RequestBgr(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    const size_t stride = static_cast<size_t>(width) * 3;
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected PNG layout");
    if (!rows->Start(width, height, why)) return false;
    if (passes > 1) {
        whole->resize(stride * height);
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y) png_read_row(png, whole->data() + stride * y, nullptr);
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows->RowBuffer(y);
        if (passes > 1)
            std::memcpy(row, whole->data() + stride * y, stride);
        else
            png_read_row(png, row, nullptr);
        rows->RowDone(y);
    }
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool ReadPng(const OpenFile& file, RowReceiver& rows, std::string* why) {
    PngSource source{FileReader(file.fd), {}};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, StopOnError, IgnoreWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *why = "out of memory for the PNG decoder";
        return false;
    }
    png_set_read_fn(png, &source, ReadFromFile);
    std::vector<uint8_t> whole;
    std::string sizeProblem;
    const bool read = ReadPixels(png, info, &rows, &whole, &sizeProblem);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) *why = !sizeProblem.empty() ? sizeProblem : "damaged PNG: " + source.message;
    return read;
}

std::optional<uint64_t> PngBytesNeeded(Bytes head, std::string* why) {
    // The IHDR chunk comes first, right after the signature.
    constexpr size_t Ihdr = 8;
    if (head.size() >= Ihdr + 16 && std::memcmp(&head[Ihdr + 4], "IHDR", 4) == 0) {
        auto big = [&](size_t at) {
            return uint32_t{head[at]} << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
        };
        if (!AcceptableSize(big(Ihdr + 8), big(Ihdr + 12), why)) return std::nullopt;
    }
    return std::numeric_limits<uint64_t>::max();
}

}  // namespace torv::imagefile

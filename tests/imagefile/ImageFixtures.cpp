/*
 * Builds picture files in memory for reader tests. BMP and PPM files are written byte by byte. PNG
 * rows are laid out for each kind and handed to libpng, which writes through a callback into a
 * byte vector. JPEG pixels are rearranged for each kind before TurboJPEG compresses them. Pictures
 * are read as three bytes a pixel in blue, green, red order, so each writer reorders channels as
 * its format needs. Two helpers then patch the width in a finished PNG or JPEG header, so that the
 * header disagrees with the data.
 */
#include "ImageFixtures.h"

#include <png.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <csetjmp>
#include <stdexcept>

#include "TestPictures.h"

namespace torv::testing {
namespace {

// Writes the low size bytes of value, least significant first; for example 0x1234 with size 2
// gives 0x34, 0x12.
void PutLittle(Bytes& bytes, size_t offset, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes the low size bytes of value, most significant first, as PNG and JPEG headers need.
void PutBig(Bytes& bytes, size_t offset, uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// libpng's write callback: the io pointer is the Bytes vector given to png_set_write_fn, so each
// chunk libpng emits is appended to it in order.
void AppendToBytes(png_structp png, png_bytep data, size_t length) {
    auto* bytes = static_cast<Bytes*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

// One PNG row of the picture in the layout of the kind; for Palette the picture's
// colours are added to the palette as they are met.
Bytes PngRow(const Picture& picture, int y, PngKind kind, std::vector<png_color>& palette) {
    Bytes row;
    const uint8_t* bgr = picture.row(y);
    for (int x = 0; x < picture.width; ++x, bgr += 3) {
        switch (kind) {
            case PngKind::Gray:
                row.push_back(bgr[0]);
                break;
            // Two equal bytes make a big-endian 16-bit sample of v * 257; the alpha of every pixel
            // is 0x80 doubled.
            case PngKind::RgbAlpha:  // 16 bits a sample: v * 257, which strips back to v
                for (uint8_t sample : {bgr[2], bgr[1], bgr[0], uint8_t{0x80}})
                    row.insert(row.end(), 2, sample);
                break;
            // Linear search for an equal colour, adding it when none matches; the index is cast to
            // a byte, so more than 256 colours would wrap.
            case PngKind::Palette: {
                png_color colour{bgr[2], bgr[1], bgr[0]};
                size_t index = 0;
                while (index < palette.size() &&
                       (palette[index].red != colour.red || palette[index].green != colour.green ||
                        palette[index].blue != colour.blue))
                    ++index;
                if (index == palette.size()) palette.push_back(colour);
                row.push_back(static_cast<uint8_t>(index));
                break;
            }
            // Rgb and Interlaced share plain 8-bit RGB rows; only the interlace setting in the
            // header tells them apart.
            default:
                row.insert(row.end(), {bgr[2], bgr[1], bgr[0]});
        }
    }
    return row;
}

}  // namespace

// Each byte is derived from its own index and truncated to 8 bits, for example index 0 gives 11
// and index 1 gives 48.
Picture Pattern(int width, int height) {
    Picture picture(width, height);
    for (size_t i = 0; i < picture.bytes.size(); ++i)
        picture.bytes[i] = static_cast<uint8_t>(i * 37 + i / 7 + 11);
    return picture;
}

Picture Gradient(int width, int height) {
    // With width 100, the first value runs from 40 at x 0 to 198 at x 99; the third falls as x + y
    // grows.
    return testing::PaintedPicture(width, height, [=](int x, int y) {
        return std::array{40 + x * 160 / width, 60 + y * 120 / height,
                          200 - (x + y) * 100 / (width + height)};
    });
}

Bytes BmpFile(const Picture& picture, int bitsPerPixel, bool topDown) {
    const size_t pixelBytes = bitsPerPixel / 8;
    // Each BMP row is padded to a multiple of 4 bytes; for example width 5 at 24 bits gives 15
    // bytes, stored as 16.
    const size_t rowSize = (picture.width * pixelBytes + 3) / 4 * 4;
    // 54 bytes of headers: the 14-byte file header, then the 40-byte info header whose size is
    // written at offset 14.
    Bytes file(54 + rowSize * picture.height, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLittle(file, 2, static_cast<uint32_t>(file.size()), 4);
    PutLittle(file, 10, 54, 4);
    PutLittle(file, 14, 40, 4);
    PutLittle(file, 18, picture.width, 4);
    // A negative height marks top-down rows; the int converts to its two's complement uint32.
    PutLittle(file, 22, topDown ? -picture.height : picture.height, 4);
    PutLittle(file, 26, 1, 2);
    PutLittle(file, 28, bitsPerPixel, 2);
    for (int y = 0; y < picture.height; ++y) {
        // Bottom-up files store the picture's first row last.
        const int stored = topDown ? y : picture.height - 1 - y;
        for (int x = 0; x < picture.width; ++x)
            for (size_t c = 0; c < pixelBytes; ++c)
                file[54 + rowSize * stored + x * pixelBytes + c] =
                    c < 3 ? picture.row(y)[3 * x + c] : 0x5a;
    }
    return file;
}

Bytes PpmFile(const Picture& picture) {
    // Comment lines in both places where P6 allows them make the reader skip them.
    std::string header = "P6\n# made by a test\n" + std::to_string(picture.width) + " " +
                         std::to_string(picture.height) + "\n# maximum\n255\n";
    Bytes file(header.begin(), header.end());
    for (size_t i = 0; i < picture.bytes.size(); i += 3)
        file.insert(file.end(), {picture.bytes[i + 2], picture.bytes[i + 1], picture.bytes[i]});
    return file;
}

Bytes PngFile(const Picture& picture, PngKind kind) {
    Bytes file;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error, and the error then becomes an exception.
    if (setjmp(png_jmpbuf(png)) != 0) throw std::runtime_error("cannot write the PNG fixture");
    png_set_write_fn(png, &file, AppendToBytes, nullptr);
    std::vector<png_color> palette;
    std::vector<Bytes> rows;
    // All rows are built first because building them fills the palette that png_set_PLTE needs
    // below; rowPointers points into rows, so rows must outlive png_write_png.
    for (int y = 0; y < picture.height; ++y) rows.push_back(PngRow(picture, y, kind, palette));
    const int colourType = kind == PngKind::Gray       ? PNG_COLOR_TYPE_GRAY
                           : kind == PngKind::Palette  ? PNG_COLOR_TYPE_PALETTE
                           : kind == PngKind::RgbAlpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                                       : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, picture.width, picture.height, kind == PngKind::RgbAlpha ? 16 : 8,
                 colourType, kind == PngKind::Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind == PngKind::Palette) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        // A tRNS chunk with one entry makes only palette index 0 partly transparent; the later
        // entries stay opaque.
        png_byte transparency[1] = {0x40};  // the first colour is partly transparent
        png_set_tRNS(png, info, transparency, 1, nullptr);
    }
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows) rowPointers.push_back(row.data());
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return file;
}

void SetPngWidth(Bytes& png, uint32_t width) {
    // Signature (8), length (4), "IHDR" (4), then width; the checksum covers the type
    // and the 13 data bytes.
    PutBig(png, 16, width, 4);
    // CRC32 over the 17 bytes from offset 12: "IHDR" and its 13 data bytes. It is stored at offset
    // 29, just after them.
    PutBig(png, 29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)), 4);
}

Bytes JpegFile(const Picture& picture, JpegKind kind) {
    Bytes pixels;
    int format = TJPF_BGR;
    if (kind == JpegKind::Gray) {
        format = TJPF_GRAY;
        // Gray takes the first byte of each pixel, so it assumes a grey picture whose three bytes
        // are equal.
        for (size_t i = 0; i < picture.bytes.size(); i += 3) pixels.push_back(picture.bytes[i]);
    } else if (kind == JpegKind::Cmyk) {
        // Inverted CMYK without black: each ink byte equals the colour value it leaves.
        format = TJPF_CMYK;
        for (size_t i = 0; i < picture.bytes.size(); i += 3)
            pixels.insert(pixels.end(),
                          {picture.bytes[i + 2], picture.bytes[i + 1], picture.bytes[i], 255});
    } else {
        pixels = picture.bytes;
    }
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Pitch 0 lets TurboJPEG derive the row size from the width and the format; 4:4:4 keeps colour
    // unsubsampled at quality 95.
    const int failed =
        tjCompress2(compressor, pixels.data(), picture.width, 0, picture.height, format, &jpeg,
                    &size, kind == JpegKind::Gray ? TJSAMP_GRAY : TJSAMP_444, 95, 0);
    Bytes file;
    // The bytes are copied before tjFree releases TurboJPEG's buffer, and the exception comes only
    // after both cleanups.
    if (failed == 0) file.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(compressor);
    if (failed != 0) throw std::runtime_error("cannot write the JPEG fixture");
    return file;
}

void SetJpegWidth(Bytes& jpeg, uint16_t width) {
    // Finds the first 0xFF 0xC0 marker. The width sits 7 bytes after it, past the length,
    // precision and height. The bound keeps i + 8 in range.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            PutBig(jpeg, i + 7, width, 2);
            return;
        }
    throw std::runtime_error("no baseline frame header in the JPEG fixture");
}

}  // namespace torv::testing

/*
 * Exercises the image file layer end to end inside a temporary directory. It covers reading BMP,
 * PPM, PNG and JPEG into 8-bit colour Pictures, writing BMP and JPEG, streaming JPEG from bitmap
 * rows through BmpRows, and placing Exif metadata. Inputs are written with WriteBytes and read
 * back with ReadImage or ReadImageInto, whose pictures and error texts are compared. Other tests
 * pin down refusals: damaged, oversized or non-regular inputs give an error starting with the
 * path, large sparse files are read only as far as their header allows, and failing writers leave
 * no file behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "BitmapHeader.h"
#include "ImageFile.h"
#include "ImageFixtures.h"
#include "TestFiles.h"
#include "TestPictures.h"

namespace torv {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::WriteBytes;

class ImageFileTest : public ::testing::Test {
  protected:
    std::filesystem::path Path(const std::string& name) const { return directory_ / name; }

    // Every read test goes through a single file named input, overwritten on each call.
    std::optional<Picture> ReadBytesAsImage(const Bytes& bytes, std::string* error) {
        WriteBytes(Path("input"), bytes);
        return ReadImage(Path("input"), error);
    }

    const testing::TemporaryDirectory temporary_{"imagefile"};
    // Initialised from temporary_, which is declared first and so is already constructed.
    const std::filesystem::path& directory_ = temporary_.path();
};

// Largest per-byte difference; b must have at least as many bytes as a.
int LargestDifference(const Picture& a, const Picture& b) {
    int largest = 0;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        largest = std::max(largest, std::abs(a.bytes[i] - b.bytes[i]));
    return largest;
}

// Copies each pixel's first channel into the other two, giving the grey pictures for the grey PNG
// and JPEG cases.
Picture Grey(Picture picture) {
    for (size_t i = 0; i < picture.bytes.size(); i += 3)
        picture.bytes[i + 1] = picture.bytes[i + 2] = picture.bytes[i];
    return picture;
}

// Cycles three colours by pixel index, so a palette PNG can hold the picture exactly.
Picture FewColours(int width, int height) {
    Picture picture(width, height);
    const uint8_t colours[3][3] = {{10, 20, 30}, {200, 100, 0}, {255, 255, 255}};
    for (size_t i = 0; i < picture.bytes.size(); i += 3)
        std::memcpy(&picture.bytes[i], colours[(i / 3) % 3], 3);
    return picture;
}

// Widths 1 to 5 give 3-byte-per-pixel rows with every remainder modulo 4, so BMP rows need 0 to 3
// fill bytes; for example, width 5 has 15 pixel bytes in a 16-byte row.
constexpr std::pair<int, int> Sizes[] = {{1, 1}, {2, 1}, {1, 2}, {3, 5}, {5, 2}, {4, 3}};

TEST_F(ImageFileTest, WrittenBmpIsBottomUpWithPaddedRowsAndReadsBack) {
    for (auto [width, height] : Sizes) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Picture picture = testing::Pattern(width, height);
        std::string error;
        ASSERT_TRUE(WriteBmp(picture, Path("out.bmp"), &error)) << error;
        const Bytes file = ReadBytes(Path("out.bmp"));
        const size_t rowSize = BitmapRowSize(width);
        // The file is the header plus the padded rows and nothing more.
        ASSERT_EQ(file.size(), BitmapHeaderSize + rowSize * height);
        const auto header = BitmapHeader(width, height);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
        // Bottom-up: the file's first row is the picture's last, compared over its pixel bytes
        // only and not its fill.
        EXPECT_TRUE(std::equal(picture.row(height - 1), picture.row(height - 1) + picture.stride(),
                               file.begin() + BitmapHeaderSize));
        EXPECT_EQ(ReadImage(Path("out.bmp"), &error), picture) << error;
    }
}

TEST_F(ImageFileTest, ReadsBmpOfBothDepthsAndRowOrders) {
    // Every combination of 24 or 32 bits, both row orders and each size must read back exactly.
    for (int bits : {24, 32})
        for (bool topDown : {false, true})
            for (auto [width, height] : Sizes) {
                SCOPED_TRACE(std::to_string(bits) + " bits, top-down " + std::to_string(topDown) +
                             ", " + std::to_string(width) + " x " + std::to_string(height));
                const Picture picture = testing::Pattern(width, height);
                std::string error;
                EXPECT_EQ(ReadBytesAsImage(testing::BmpFile(picture, bits, topDown), &error),
                          picture)
                    << error;
            }
}

TEST_F(ImageFileTest, ReadsPpmWithComments) {
    const Picture picture = testing::Pattern(5, 3);
    std::string error;
    EXPECT_EQ(ReadBytesAsImage(testing::PpmFile(picture), &error), picture) << error;
}

TEST_F(ImageFileTest, ReadsPngOfEveryColourTypeAsEightBitColour) {
    const struct {
        testing::PngKind kind;
        Picture picture;
    } cases[] = {
        {testing::PngKind::Rgb, testing::Pattern(7, 5)},
        {testing::PngKind::Gray, Grey(testing::Pattern(6, 3))},
        {testing::PngKind::RgbAlpha, testing::Pattern(3, 4)},
        {testing::PngKind::Palette, FewColours(5, 5)},
        {testing::PngKind::Interlaced, testing::Pattern(11, 9)},
    };
    // Each PNG colour type, interlacing included, must give the exact 8-bit RGB picture.
    for (const auto& [kind, picture] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::string error;
        EXPECT_EQ(ReadBytesAsImage(testing::PngFile(picture, kind), &error), picture) << error;
    }
}

TEST_F(ImageFileTest, WrittenJpegIsBaselineAndReadsBackClose) {
    const Picture picture = testing::Gradient(33, 17);
    std::string error;
    ASSERT_TRUE(WriteJpeg(picture, Path("out.jpg"), 95, {}, &error)) << error;
    const Bytes file = ReadBytes(Path("out.jpg"));
    // The SOF0 marker bytes; finding them anywhere in the file is taken as a baseline frame.
    const Bytes baselineFrame = {0xff, 0xc0};
    EXPECT_NE(std::search(file.begin(), file.end(), baselineFrame.begin(), baselineFrame.end()),
              file.end());
    std::optional<Picture> read = ReadImage(Path("out.jpg"), &error);
    ASSERT_TRUE(read) << error;
    ASSERT_EQ(read->width, 33);
    ASSERT_EQ(read->height, 17);
    // JPEG is lossy even at quality 95, so each byte may differ from the original by up to 6.
    EXPECT_LE(LargestDifference(*read, picture), 6);
}

TEST_F(ImageFileTest, JpegWrittenThroughOneBufferMatchesAFreshCompressionPictureAfterPicture) {
    // Sizes that shrink and grow, and noise that overflows the buffer's first size.
    const Picture pictures[] = {testing::Gradient(64, 48), testing::NoisePicture(320, 240, 7),
                                testing::Pattern(5, 3), testing::Gradient(640, 480),
                                testing::NoisePicture(33, 17, 8)};
    // A single buffer is carried across every picture and quality; what it held before must not
    // change what is written.
    std::vector<uint8_t> buffer;
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
        for (int quality : {1, 90, 100}) {
            std::string error;
            ASSERT_TRUE(WriteJpeg(picture, Path("out.jpg"), quality, {}, buffer, &error)) << error;
            const std::optional<Bytes> expected = EncodeJpeg(picture, quality);
            ASSERT_TRUE(expected);
            // The file must equal a separate EncodeJpeg of the same picture and quality, byte for
            // byte.
            EXPECT_TRUE(ReadBytes(Path("out.jpg")) == *expected) << "quality " << quality;
        }
    }
}

TEST_F(ImageFileTest, JpegFromBitmapRowsMatchesJpegFromThePictureInEveryRowOrder) {
    // Heights around the 16-row bands the rows are read in, and a photograph's size.
    const struct {
        Picture picture;
        bool topDown;
    } cases[] = {
        {testing::Pattern(4, 1), false},           {testing::Pattern(8, 16), true},
        {testing::NoisePicture(68, 17, 4), false}, {testing::NoisePicture(68, 43, 5), true},
        {testing::Gradient(640, 480), false},
    };
    std::vector<uint8_t> buffer;
    // All widths are multiples of 4, so these bitmaps have no fill bytes, which BmpRows refuses.
    // Heights 1, 16, 17 and 43 fall on and around the 16-row bands.
    for (const auto& [picture, topDown] : cases) {
        SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                     (topDown ? " top-down" : " bottom-up"));
        const Bytes bmp = testing::BmpFile(picture, 24, topDown);
        WriteBytes(Path("input.bmp"), bmp);
        const int fd = open(Path("input.bmp").c_str(), O_RDONLY | O_CLOEXEC);
        // BmpRows reads from the open descriptor using the file size given by the caller; the test
        // closes the descriptor itself after the write.
        std::optional<BmpRows> rows = BmpRows::Open(fd, bmp.size());
        ASSERT_TRUE(rows);
        std::string error;
        EXPECT_TRUE(WriteJpeg(*rows, Path("out.jpg"), 90, {}, buffer, &error)) << error;
        close(fd);
        EXPECT_TRUE(ReadBytes(Path("out.jpg")) == EncodeJpeg(picture, 90));
    }
}

// The file with its Exif segment (APP1) taken out, and that segment's payload; the
// payload is empty when the file has no such segment right after its JFIF header.
std::pair<Bytes, Bytes> WithoutExif(const Bytes& file) {
    // Bytes 4 and 5 hold the big-endian length of the segment after the start marker. That length
    // counts its own two bytes but not the marker, so the next segment starts at 4 plus the
    // length; a length of 16 puts it at 20.
    const size_t app1 = 4 + (file[4] << 8 | file[5]);
    // A file too short for a marker and length, or whose next segment is not APP1 (0xff 0xe1), is
    // returned whole with an empty payload.
    if (file.size() < app1 + 4 || file[app1] != 0xff || file[app1 + 1] != 0xe1) return {file, {}};
    const size_t end = app1 + 2 + (file[app1 + 2] << 8 | file[app1 + 3]);
    Bytes rest(file.begin(), file.begin() + static_cast<long>(app1));
    rest.insert(rest.end(), file.begin() + static_cast<long>(end), file.end());
    // The payload skips the APP1 marker and its length bytes, so it starts with the Exif
    // identifier.
    return {rest, Bytes(file.begin() + static_cast<long>(app1) + 4,
                        file.begin() + static_cast<long>(end))};
}

TEST_F(ImageFileTest, ExifMetadataIsOneSegmentBesideUnchangedJpegBytes) {
    const LocalTime shot{2026, 3, 4, 5, 6, 7, 8, 540};
    const struct {
        const char* name;
        JpegMetadata metadata;
        Picture picture;
        const char* among;  // a text the Exif block holds
    } cases[] = {
        {"undated", {"TORV", "TORVTool 1.2", std::nullopt}, testing::Gradient(40, 24), "TORV"},
        {"dated", {"TORV", "", shot}, testing::NoisePicture(35, 17, 3), "2026:03:04 05:06:07"},
        {"software only", {.software = "TORVTool 1.2"}, testing::Pattern(9, 5), "TORVTool 1.2"},
    };
    for (const auto& [name, metadata, picture, among] : cases) {
        SCOPED_TRACE(name);
        const std::optional<Bytes> plain = EncodeJpeg(picture, 90);
        const std::optional<Bytes> tagged = EncodeJpeg(picture, 90, metadata);
        ASSERT_TRUE(plain && tagged);
        const auto [rest, exif] = WithoutExif(*tagged);
        // Adding metadata may only insert the APP1 segment; the rest of the JPEG must be byte for
        // byte the untagged encoding.
        EXPECT_TRUE(rest == *plain);
        const std::string text(exif.begin(), exif.end());
        // The payload is the Exif identifier followed by a little-endian TIFF header.
        EXPECT_TRUE(text.starts_with(std::string("Exif\0\0II", 8))) << text;
        EXPECT_NE(text.find(among), std::string::npos);
        // A year string appears exactly when a capture time was given.
        EXPECT_EQ(text.find("2026:") != std::string::npos, metadata.captured.has_value());
        std::string error;
        WriteBytes(Path("tagged.jpg"), *tagged);
        WriteBytes(Path("plain.jpg"), *plain);
        // Both files must decode to the same picture.
        EXPECT_EQ(ReadImage(Path("tagged.jpg"), &error), ReadImage(Path("plain.jpg"), &error));
    }
    // Without metadata, no APP1 segment follows the JFIF header.
    EXPECT_TRUE(WithoutExif(*EncodeJpeg(testing::Pattern(9, 5), 90)).second.empty());
}

TEST_F(ImageFileTest, AJpegOfKnownMomentIsModifiedAtThatInstant) {
    const struct {
        LocalTime shot;
        time_t seconds;
        long milliseconds;
    } cases[] = {
        {{2026, 3, 4, 5, 6, 7, 8, 540}, 1772568367, 8},
        {{1999, 12, 31, 23, 59, 59, 999, -330}, 946704599, 999},
    };
    std::vector<uint8_t> buffer;
    for (const auto& [shot, seconds, milliseconds] : cases) {
        SCOPED_TRACE(seconds);
        // Once as a new file, once replacing one.
        for (int round = 0; round < 2; ++round) {
            std::string error;
            ASSERT_TRUE(WriteJpeg(testing::Pattern(8, 8), Path("shot.jpg"), 90, {.captured = shot},
                                  buffer, &error))
                << error;
            // The modification time must be the capture moment, in whole seconds, with
            // milliseconds turned into nanoseconds: 8 ms is 8000000 ns and 999 ms is 999000000 ns.
            // The second round checks that this also holds when an existing file is replaced.
            struct stat status {};
            ASSERT_EQ(stat(Path("shot.jpg").c_str(), &status), 0);
            EXPECT_EQ(status.st_mtim.tv_sec, seconds);
            EXPECT_EQ(status.st_mtim.tv_nsec, milliseconds * 1000000);
        }
    }
}

TEST_F(ImageFileTest, BitmapRowsAreOnlyForPlainBitmapsAndFailWhenTheFileShrinks) {
    const struct {
        const char* name;
        Bytes file;
    } refused[] = {
        {"rows with fill bytes", testing::BmpFile(testing::Pattern(5, 3), 24, false)},
        {"32 bits", testing::BmpFile(testing::Pattern(4, 3), 32, false)},
        {"png", testing::PngFile(testing::Pattern(4, 3), testing::PngKind::Rgb)},
    };
    // BmpRows::Open refuses rows with fill bytes (width 5 gives 15 pixel bytes in a 16-byte row),
    // 32-bit bitmaps and anything that is not a BMP.
    for (const auto& [name, file] : refused) {
        SCOPED_TRACE(name);
        WriteBytes(Path("input"), file);
        const int fd = open(Path("input").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_FALSE(BmpRows::Open(fd, file.size()));
        close(fd);
    }

    const Bytes bmp = testing::BmpFile(testing::NoisePicture(64, 48, 2), 24, false);
    WriteBytes(Path("input"), bmp);
    const int fd = open(Path("input").c_str(), O_RDONLY | O_CLOEXEC);
    // A size one byte short of the file is refused as well.
    EXPECT_FALSE(BmpRows::Open(fd, bmp.size() - 1));
    std::optional<BmpRows> rows = BmpRows::Open(fd, bmp.size());
    ASSERT_TRUE(rows);
    // Shrinking the file after Open makes the row reads come up short during the write.
    std::filesystem::resize_file(Path("input"), bmp.size() / 2);
    std::vector<uint8_t> buffer;
    EXPECT_FALSE(WriteJpeg(*rows, Path("out.jpg"), 90, {}, buffer));
    close(fd);
    // The failure is recorded on the rows object, and no partial JPEG is left behind.
    EXPECT_TRUE(rows->failed());
    EXPECT_FALSE(std::filesystem::exists(Path("out.jpg")));
}

TEST_F(ImageFileTest, ReadsGreyAndCmykJpegAsColour) {
    const struct {
        testing::JpegKind kind;
        Picture picture;
    } cases[] = {
        {testing::JpegKind::Gray, Grey(testing::Gradient(16, 8))},
        {testing::JpegKind::Cmyk, testing::Gradient(16, 8)},
    };
    for (const auto& [kind, picture] : cases) {
        SCOPED_TRACE(static_cast<int>(kind));
        std::string error;
        std::optional<Picture> read = ReadBytesAsImage(testing::JpegFile(picture, kind), &error);
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(read->width, picture.width);
        // Grey and CMYK JPEGs come back as three channels, within the same tolerance of 6 used for
        // colour.
        EXPECT_LE(LargestDifference(*read, picture), 6);
    }
}

Bytes Truncated(Bytes file, size_t keep) {
    file.resize(keep);
    return file;
}

// Overwrites bytes in place starting at offset; the value must fit inside the file.
Bytes WithField(Bytes file, size_t offset, std::initializer_list<uint8_t> value) {
    std::copy(value.begin(), value.end(), file.begin() + offset);
    return file;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST_F(ImageFileTest, RefusesDamagedAndHostileFilesNamingThePath) {
    const Picture small = testing::Pattern(8, 8);
    const Bytes bmp = testing::BmpFile(small, 24, false);
    const Bytes png = testing::PngFile(small, testing::PngKind::Rgb);
    const Bytes jpeg = testing::JpegFile(testing::Gradient(64, 64), testing::JpegKind::Colour);
    Bytes wideJpeg = jpeg;
    // A frame width of 40000 in the JPEG, or 100000 in the PNG, must be refused as too large.
    testing::SetJpegWidth(wideJpeg, 40000);
    Bytes widePng = png;
    testing::SetPngWidth(widePng, 100000);
    // BMP width bytes {0,0,1,0} are 65536 little-endian, {0xf8,0xff,0xff,0xff} are -8, and height
    // {0,0,0,0x80} is the most negative 32-bit value. For PPM, 16384 x 4096 passes the size check
    // and fails only for missing pixels, while 20000 x 20000 is too large. Offset 29 in a PNG is
    // the CRC of the IHDR chunk.
    const struct {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty", {}, "empty file"},
        {"text", Text("hello, world\n"), "not a BMP, PPM, PNG or JPEG"},
        {"bmp header cut", Truncated(bmp, 30), "truncated BMP header"},
        {"bmp pixels cut", Truncated(bmp, bmp.size() - 1), "truncated BMP pixel data"},
        {"bmp 16 bits", WithField(bmp, 28, {16, 0}), "16 bits per pixel"},
        {"bmp run-length", WithField(bmp, 30, {1, 0, 0, 0}), "compressed"},
        {"bmp wide", WithField(bmp, 18, {0, 0, 1, 0}), "too large"},
        {"bmp negative width", WithField(bmp, 18, {0xf8, 0xff, 0xff, 0xff}), "no pixels"},
        {"bmp most negative height", WithField(bmp, 22, {0, 0, 0, 0x80}), "too large"},
        {"bmp pixels before header", WithField(bmp, 10, {20, 0, 0, 0}), "truncated BMP"},
        {"bmp pixels past end", WithField(bmp, 10, {0xff, 0xff, 0xff, 0x7f}), "truncated BMP"},
        {"ppm cut", Truncated(testing::PpmFile(small), 40), "truncated PPM"},
        {"ppm 16 bits", Text("P6 2 2 65535\n"), "maximum value 65535"},
        {"ppm no height", Text("P6 2 # x\n"), "malformed PPM"},
        {"ppm endless number", Text("P6 99999999999 2 255\n"), "malformed PPM"},
        {"ppm huge", Text("P6 20000 20000 255\n"), "too large"},
        {"ppm largest, header only", Text("P6 16384 4096 255\n"), "truncated PPM"},
        {"png cut", Truncated(png, png.size() / 2), "damaged PNG"},
        {"png wide", widePng, "too large"},
        {"png bad checksum", WithField(png, 29, {0, 0, 0, 0}), "damaged PNG"},
        {"jpeg cut", Truncated(jpeg, jpeg.size() / 2), "damaged JPEG"},
        {"jpeg wide", wideJpeg, "too large"},
        {"jpeg header only", Truncated(jpeg, 3), "JPEG: "},
    };
    // Every refusal's error must start with the input path followed by ": " and must contain the
    // case's text.
    for (const auto& [name, file, message] : cases) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(ReadBytesAsImage(file, &error));
        EXPECT_EQ(error.rfind(Path("input").string() + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
}

TEST_F(ImageFileTest, ReadingIntoAPictureGivesWhatReadImageGivesWhateverItHeldBefore) {
    const Picture padded = testing::Pattern(5, 3);
    const Bytes bmp = testing::BmpFile(testing::Pattern(8, 8), 24, false);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"plain bottom-up", testing::BmpFile(testing::Gradient(640, 480), 24, false)},
        {"plain top-down", testing::BmpFile(testing::Pattern(4, 6), 24, true)},
        {"rows with fill bytes", testing::BmpFile(padded, 24, false)},
        {"32 bits", testing::BmpFile(testing::Pattern(7, 2), 32, true)},
        {"larger again", testing::BmpFile(testing::NoisePicture(1280, 960, 3), 24, false)},
        {"more rows than one vectored read takes",
         testing::BmpFile(testing::Pattern(4, 2100), 24, false)},
        {"as many top-down", testing::BmpFile(testing::Pattern(8, 2100), 24, true)},
        {"png", testing::PngFile(padded, testing::PngKind::Rgb)},
        {"bmp pixels cut", Truncated(bmp, bmp.size() - 1)},
        {"bmp header cut", Truncated(bmp, 30)},
        {"bmp pixels past end", WithField(bmp, 10, {0xff, 0xff, 0xff, 0x7f})},
        {"bmp after a failure", bmp},
    };
    // A single noisy Picture, larger than most inputs, is reused across all cases in order. Each
    // read must therefore fully replace what the previous case left, including after failed reads;
    // on failure only the result and the error are compared.
    Picture reused = testing::NoisePicture(1280, 960, 1);
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        WriteBytes(Path("input"), file);
        std::string expectedError, error;
        const std::optional<Picture> expected = ReadImage(Path("input"), &expectedError);
        EXPECT_EQ(ReadImageInto(Path("input"), reused, &error), expected.has_value());
        EXPECT_EQ(error, expectedError);
        if (expected) {
            EXPECT_TRUE(reused == *expected);
        }
    }
}

// Bytes this process has read so far, from the kernel's count.
uint64_t BytesReadByThisProcess() {
    // /proc/self/io lists name-value pairs, and rchar counts the bytes this process has read
    // through read calls, whether or not they came from disk. The function returns 0 when that
    // field is missing.
    std::istringstream io(testing::ReadText("/proc/self/io"));
    for (std::string field; io >> field;) {
        uint64_t value = 0;
        io >> value;
        if (field == "rchar:") return value;
    }
    return 0;
}

TEST_F(ImageFileTest, LargeFilesAreReadOnlyAsFarAsTheirHeaderAllows) {
    const Bytes bmp = testing::BmpFile(testing::Pattern(10, 10), 24, false);
    Bytes widePng = testing::PngFile(testing::Pattern(8, 8), testing::PngKind::Rgb);
    testing::SetPngWidth(widePng, 100000);
    Bytes wideJpeg = testing::JpegFile(testing::Gradient(64, 64), testing::JpegKind::Colour);
    testing::SetJpegWidth(wideJpeg, 40000);
    constexpr uint64_t GiB = uint64_t{1} << 30;
    const struct {
        const char* name;
        Bytes head;
        uint64_t size;        // the rest is a hole: no disk, but read() would deliver it
        const char* message;  // empty: read
    } cases[] = {
        {"no signature", Text("hello, world\n"), 2 * GiB, "not a BMP, PPM, PNG or JPEG"},
        {"small bmp, large file", bmp, GiB - 1, ""},
        {"bmp too large", WithField(bmp, 18, {0, 0, 1, 0}), 2 * GiB, "too large"},
        {"ppm too large", Text("P6 20000 20000 255\n"), 2 * GiB, "too large"},
        {"png too large", widePng, 2 * GiB, "too large"},
        {"jpeg too large", wideJpeg, 2 * GiB, "too large"},
    };
    // resize_file extends the head with a hole up to the given size. A reader that read it all
    // would go far past the 64u << 10 = 65536 bytes allowed, yet the small BMP in a file of 1 GiB
    // - 1 must still be read successfully.
    for (const auto& [name, head, size, message] : cases) {
        SCOPED_TRACE(name);
        WriteBytes(Path("large"), head);
        std::filesystem::resize_file(Path("large"), size);
        const uint64_t before = BytesReadByThisProcess();
        std::string error;
        std::optional<Picture> picture = ReadImage(Path("large"), &error);
        EXPECT_LT(BytesReadByThisProcess() - before, 64u << 10);
        if (*message == '\0') {
            EXPECT_TRUE(picture) << error;
        } else {
            EXPECT_FALSE(picture);
            EXPECT_NE(error.find(message), std::string::npos) << error;
        }
    }
    std::filesystem::remove(Path("large"));
}

TEST_F(ImageFileTest, RefusesWhatIsNotARegularFile) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);  // no writer: refused, not waited for
    // A missing file, a directory and the FIFO each give an error that starts with the path.
    for (const std::filesystem::path& path : {Path("missing.bmp"), directory_, Path("fifo")}) {
        std::string error;
        EXPECT_FALSE(ReadImage(path, &error));
        EXPECT_EQ(error.rfind(path.string() + ": ", 0), 0u) << error;
    }
}

TEST_F(ImageFileTest, WritersRefuseBadRequestsAndLeaveNoFile) {
    const Picture picture = testing::Pattern(4, 4);
    std::string error;
    EXPECT_FALSE(WriteBmp(picture, Path("no/such/folder/out.bmp"), &error));
    EXPECT_NE(error.find(Path("no/such/folder/out.bmp").string()), std::string::npos) << error;
    EXPECT_FALSE(WriteBmp(Picture(), Path("empty.bmp"), &error));
    EXPECT_NE(error.find("no pixels"), std::string::npos) << error;
    // Quality must lie in 1 to 100; 0 and 101 are just outside that range.
    for (int quality : {0, 101}) {
        EXPECT_FALSE(WriteJpeg(picture, Path("out.jpg"), quality, {}, &error));
        EXPECT_NE(error.find("outside 1 to 100"), std::string::npos) << error;
    }
    // After these refused writes the directory must still be empty, so none of them left a file.
    EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

}  // namespace
}  // namespace torv

// The Exif block of our JPEG files, read back by a TIFF reader of its own: the tags a
// validating reader requires, with their types and values, and the tags an earlier file
// hands on to an enhanced copy.
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <cstring>
#include <map>

#include "ImageFile.h"
#include "ImageFixtures.h"
#include "TestFiles.h"
#include "TestPictures.h"

namespace torv {
namespace {

using testing::Bytes;

// The TIFF field types the tests compare; ReadIfd also sizes type 1 at one byte per value.
enum Type : uint16_t { Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7 };

// One IFD entry as read: its type, its count of values and its raw little-endian value bytes. The
// value is left empty when it lies outside the block.
struct Field {
    uint16_t type = 0;
    uint32_t count = 0;
    Bytes value;
    bool operator==(const Field&) const = default;
};
using Ifd = std::map<uint16_t, Field>;

// The IFDs of an APP1 payload: IFD0, the Exif IFD and IFD1 (the thumbnail's), as far as
// they are there. Fails the test on what a validating reader would warn about: an
// order other than ascending tags, a value outside the block.
struct Tiff {
    Ifd ifd0, exif, ifd1;
};

class TiffReader {
  public:
    // Drops the six bytes of the Exif identifier, so IFD offsets count from bytes_[0].
    explicit TiffReader(const Bytes& payload) : bytes_(payload.begin() + 6, payload.end()) {}

    Tiff Read() {
        Tiff tiff;
        // Only little-endian blocks are accepted. HasFailure also reports any earlier failure in
        // the test, which likewise stops the read and leaves every IFD empty.
        EXPECT_TRUE(bytes_.size() >= 8 && std::memcmp(bytes_.data(), "II*\0", 4) == 0);
        if (::testing::Test::HasFailure()) return tiff;
        uint32_t next = 0;
        tiff.ifd0 = ReadIfd(U32(4), &next);
        // IFD0's next-IFD offset leads to IFD1; zero means there is none, which is how the tests
        // see that no thumbnail IFD was written.
        if (next != 0) tiff.ifd1 = ReadIfd(next, &next);
        // The Exif IFD is reached through the offset held in IFD0's tag 0x8769; its own next
        // pointer is read and ignored.
        if (const auto pointer = tiff.ifd0.find(0x8769); pointer != tiff.ifd0.end())
            tiff.exif = ReadIfd(U32Of(pointer->second.value), &next);
        return tiff;
    }

  private:
    // Little-endian reads; at() throws on an offset past the block instead of reading beyond it.
    uint32_t U16(size_t at) const { return bytes_.at(at) | bytes_.at(at + 1) << 8; }
    uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
    static uint32_t U32Of(const Bytes& b) { return b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24; }

    // Each 12-byte entry holds tag, type, count, then either the value or an offset to it. A value
    // of up to four bytes sits in that slot, while a Rational (8 bytes) or a 13-byte Ascii text is
    // fetched from the offset. A type missing from unit gives size 0 and an empty value. The four
    // bytes after the last entry give the next IFD's offset.
    Ifd ReadIfd(uint32_t offset, uint32_t* next) {
        static const std::map<uint16_t, uint32_t> unit = {{1, 1},    {Ascii, 1},    {Short, 2},
                                                          {Long, 4}, {Rational, 8}, {Undefined, 1}};
        Ifd ifd;
        const uint32_t count = U16(offset);
        int previous = -1;
        for (uint32_t i = 0; i < count; ++i) {
            const size_t entry = offset + 2 + 12 * i;
            const uint16_t tag = static_cast<uint16_t>(U16(entry));
            // previous starts at -1, so the first tag always passes; later tags must strictly
            // increase, which also rejects duplicates.
            EXPECT_GT(tag, previous) << "tags out of order";
            previous = tag;
            Field field{static_cast<uint16_t>(U16(entry + 2)), U32(entry + 4), {}};
            const size_t size = unit.count(field.type) ? unit.at(field.type) * field.count : 0;
            const size_t at = size <= 4 ? entry + 8 : U32(entry + 8);
            EXPECT_LE(at + size, bytes_.size()) << "tag " << tag << " outside the block";
            if (at + size <= bytes_.size())
                field.value.assign(bytes_.begin() + static_cast<long>(at),
                                   bytes_.begin() + static_cast<long>(at + size));
            ifd[tag] = field;
        }
        *next = U32(offset + 2 + 12 * count);
        return ifd;
    }

    Bytes bytes_;
};

// The expected fields are built in the same little-endian layout ReadIfd produces, so whole Field
// values can be compared with ==.
Field ShortField(uint16_t value) {
    return {Short, 1, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}};
}
Field LongField(uint32_t value) {
    return {Long,
            1,
            {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)}};
}
Field UndefinedField(const char (&text)[5]) { return {Undefined, 4, Bytes(text, text + 4)}; }
// Ascii counts include the terminating zero, so "TORV" is 5 values.
Field TextField(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return {Ascii, static_cast<uint32_t>(bytes.size()), bytes};
}
// The rational 72/1: numerator then denominator, each as four little-endian bytes.
const Field Dpi72 = {Rational, 1, {72, 0, 0, 0, 1, 0, 0, 0}};

// Writes the picture to a temporary folder as a quality-90 JPEG with the metadata, then parses the
// Exif block of that file.
Tiff TagsOf(const JpegMetadata& metadata, const Picture& picture) {
    const testing::TemporaryDirectory folder{"exif"};
    const std::filesystem::path file = folder.path() / "tagged.jpg";
    EXPECT_TRUE(WriteJpeg(picture, file, 90, metadata));
    const Bytes block = ReadExifBlock(file);
    EXPECT_FALSE(block.empty());
    return TiffReader(block).Read();
}

TEST(ExifTest, EveryBlockHoldsTheRequiredTagsWithTheirValues) {
    const LocalTime shot{2026, 3, 4, 5, 6, 7, 8, 540};
    const JpegMetadata cases[] = {
        {"TORV", "TORVTool 1.2", std::nullopt, {}},
        {"TORV", "TORVTool 1.2", shot, {}},
        {.software = "TORVTool 1.2"},
    };
    // The cases differ in model and capture time; every tag checked below must appear in all of
    // them.
    for (const JpegMetadata& metadata : cases) {
        SCOPED_TRACE(metadata.captured ? "dated" : metadata.model);
        const Tiff tags = TagsOf(metadata, testing::Gradient(40, 24));
        EXPECT_EQ(tags.ifd0.at(0x011a), Dpi72);                   // XResolution
        EXPECT_EQ(tags.ifd0.at(0x011b), Dpi72);                   // YResolution
        EXPECT_EQ(tags.ifd0.at(0x0128), ShortField(2));           // ResolutionUnit: inches
        EXPECT_EQ(tags.ifd0.at(0x0213), ShortField(1));           // YCbCrPositioning: centred
        EXPECT_EQ(tags.exif.at(0x9000), UndefinedField("0231"));  // ExifVersion
        const Field ycbcr = {Undefined, 4, {1, 2, 3, 0}};
        EXPECT_EQ(tags.exif.at(0x9101), ycbcr);                   // ComponentsConfiguration
        EXPECT_EQ(tags.exif.at(0xa000), UndefinedField("0100"));  // FlashpixVersion
        EXPECT_EQ(tags.exif.at(0xa001), ShortField(1));           // ColorSpace: sRGB
        // The pixel dimensions follow the written picture, 40 x 24.
        EXPECT_EQ(tags.exif.at(0xa002), LongField(40));
        EXPECT_EQ(tags.exif.at(0xa003), LongField(24));
        EXPECT_EQ(tags.ifd0.at(0x0131), TextField("TORVTool 1.2"));
        // The original date is written only when a capture time is given.
        EXPECT_EQ(tags.exif.count(0x9003), metadata.captured ? 1u : 0u);  // DateTimeOriginal
        EXPECT_TRUE(tags.ifd1.empty());
    }
}

// An Exif block as another program may have written it: a thumbnail, tags of its own
// and a colour space other than ours.
Bytes ForeignBlock() {
    ExifData* data = exif_data_new();
    // This block is big-endian, and TiffReader accepts only little-endian, so the carried tags can
    // reach the test only after being rewritten.
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_MOTOROLA);
    // Adds an entry holding libexif's default value for the tag. Once the IFD has it, this
    // reference is dropped, and the entry is looked up again so its data can be set.
    const auto add = [&](ExifIfd ifd, ExifTag tag) {
        ExifEntry* entry = exif_entry_new();
        exif_content_add_entry(data->ifd[ifd], entry);
        exif_entry_initialize(entry, tag);
        exif_entry_unref(entry);
        return exif_content_get_entry(data->ifd[ifd], tag);
    };
    // Builds an Ascii entry by hand, with a malloc'd buffer holding the text and its terminating
    // zero.
    const auto text = [&](ExifIfd ifd, ExifTag tag, const char* value) {
        ExifEntry* entry = exif_entry_new();
        entry->tag = tag;
        entry->format = EXIF_FORMAT_ASCII;
        entry->components = std::strlen(value) + 1;
        entry->size = static_cast<unsigned>(entry->components);
        entry->data = static_cast<unsigned char*>(malloc(entry->size));
        std::memcpy(entry->data, value, entry->size);
        exif_content_add_entry(data->ifd[ifd], entry);
        exif_entry_unref(entry);
    };
    text(EXIF_IFD_0, EXIF_TAG_MODEL, "TORV");
    text(EXIF_IFD_0, EXIF_TAG_SOFTWARE, "Another 3.0");
    text(EXIF_IFD_0, EXIF_TAG_ARTIST, "Ann");
    text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, "2026:03:04 05:06:07");
    text(EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL, "008");
    text(EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL, "+09:00");
    // A colour space of 0xffff, different from the 1 our own blocks carry.
    exif_set_short(add(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE)->data, EXIF_BYTE_ORDER_MOTOROLA,
                   0xffff);
    static const uint8_t thumbnail[] = {0xff, 0xd8, 0xff, 0xd9};
    // Gives the block a four-byte thumbnail, which the test below expects not to reach the new
    // file.
    data->data = static_cast<unsigned char*>(malloc(sizeof thumbnail));
    std::memcpy(data->data, thumbnail, sizeof thumbnail);
    data->size = sizeof thumbnail;
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    // exif_data_save_data allocates the serialised block; it is copied out and freed before the
    // ExifData is released.
    exif_data_save_data(data, &bytes, &size);
    Bytes block(bytes, bytes + size);
    free(bytes);
    exif_data_unref(data);
    return block;
}

TEST(ExifTest, ACarriedBlockKeepsItsTagsButTakesTheNewSizeSoftwareAndNoOldThumbnail) {
    const Bytes foreign = ForeignBlock();
    ASSERT_FALSE(foreign.empty());
    const Tiff tags =
        TagsOf({.software = "TORVTool 1.2", .carried = foreign}, testing::Gradient(80, 60));
    // The earlier file's tags are kept as they were, except Software and the pixel dimensions,
    // which follow the new file and the 80 x 60 picture.
    EXPECT_EQ(tags.ifd0.at(0x0110), TextField("TORV"));
    EXPECT_EQ(tags.ifd0.at(0x013b), TextField("Ann"));
    EXPECT_EQ(tags.ifd0.at(0x0131), TextField("TORVTool 1.2"));
    EXPECT_EQ(tags.exif.at(0x9003), TextField("2026:03:04 05:06:07"));
    EXPECT_EQ(tags.exif.at(0x9291), TextField("008"));
    EXPECT_EQ(tags.exif.at(0x9011), TextField("+09:00"));
    EXPECT_EQ(tags.exif.at(0xa001), ShortField(0xffff));  // theirs, not ours
    EXPECT_EQ(tags.exif.at(0xa002), LongField(80));
    EXPECT_EQ(tags.exif.at(0xa003), LongField(60));
    EXPECT_EQ(tags.exif.at(0xa000), UndefinedField("0100"));
    EXPECT_TRUE(tags.ifd1.empty()) << "the thumbnail showed the earlier picture";

    // A file without Exif hands on nothing.
    const testing::TemporaryDirectory folder{"exif"};
    // Empty metadata writes no Exif segment, and a missing file reads as an empty block without
    // failing the test.
    ASSERT_TRUE(WriteJpeg(testing::Gradient(8, 8), folder.path() / "plain.jpg", 90, {}));
    EXPECT_TRUE(ReadExifBlock(folder.path() / "plain.jpg").empty());
    EXPECT_TRUE(ReadExifBlock(folder.path() / "absent.jpg").empty());
}

}  // namespace
}  // namespace torv

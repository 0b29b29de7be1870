// The Exif block of the JPEG files we write, built with libexif.
#include <libexif/exif-data.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "Formats.h"
#include "ImageFile.h"

namespace torv::imagefile {
namespace {

// Used both as the byte order of the data and in every exif_set_* call below, so the written
// values agree with the order the block is saved in.
constexpr ExifByteOrder Order = EXIF_BYTE_ORDER_INTEL;
// The first version that knows the offset-time tags.
constexpr char ExifVersion[] = "0231";
constexpr char FlashpixVersion[] = "0100";
// The four bytes written as the components configuration tag when the carried block has none.
constexpr char ComponentsYCbCr[] = {1, 2, 3, 0};
constexpr uint32_t DotsPerInch = 72;
constexpr uint16_t ResolutionInInches = 2;
constexpr uint16_t ChromaCentred = 1;
constexpr uint16_t ColourSpaceSrgb = 1;

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
struct ExifMemRelease {
    void operator()(ExifMem* mem) const { exif_mem_unref(mem); }
};

// Builds an Exif block in its own libexif allocator, and each entry and its bytes come from mem_.
// When construction fails, Usable is false and no other method may be called, since each one
// dereferences data_.
class ExifBuilder {
  public:
    // Starts from the tags of `carried` when there are any.
    explicit ExifBuilder(const std::vector<uint8_t>& carried)
        : mem_(exif_mem_new_default()), data_(exif_data_new_mem(mem_.get())) {
        if (!data_) return;
        // Written as given: libexif adds, drops or corrects nothing on its own.
        exif_data_unset_option(data_.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_unset_option(data_.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
        // The carried block is loaded first, so tags set afterwards replace its entries of the
        // same tag through Add.
        if (!carried.empty()) {
            exif_data_load_data(data_.get(), carried.data(), static_cast<unsigned>(carried.size()));
            DropThumbnail();
        }
        exif_data_set_byte_order(data_.get(), Order);  // converts what was loaded
        exif_data_set_data_type(data_.get(), EXIF_DATA_TYPE_COMPRESSED);
    }

    bool Usable() const { return data_ != nullptr; }
    // Looks only in the given IFD; the same tag in another IFD does not count.
    bool Has(ExifIfd ifd, ExifTag tag) const {
        return exif_content_get_entry(data_->ifd[ifd], tag) != nullptr;
    }

    // ASCII entries count the terminating NUL, so a 5-character text takes 6 components.
    void Text(ExifIfd ifd, ExifTag tag, const std::string& text) {
        if (unsigned char* bytes = Add(ifd, tag, EXIF_FORMAT_ASCII, text.size() + 1, 1))
            std::memcpy(bytes, text.c_str(), text.size() + 1);
    }
    // Copies count bytes with no terminator, as for the 4 characters of ExifVersion.
    void Undefined(ExifIfd ifd, ExifTag tag, const char* bytes, size_t count) {
        if (unsigned char* target = Add(ifd, tag, EXIF_FORMAT_UNDEFINED, count, 1))
            std::memcpy(target, bytes, count);
    }
    void Short(ExifIfd ifd, ExifTag tag, uint16_t value) {
        if (unsigned char* bytes = Add(ifd, tag, EXIF_FORMAT_SHORT, 1, 2))
            exif_set_short(bytes, Order, value);
    }
    void Long(ExifIfd ifd, ExifTag tag, uint32_t value) {
        if (unsigned char* bytes = Add(ifd, tag, EXIF_FORMAT_LONG, 1, 4))
            exif_set_long(bytes, Order, value);
    }
    // A rational holds two 4-byte values, numerator then denominator, hence 8 bytes.
    void Rational(ExifIfd ifd, ExifTag tag, uint32_t numerator, uint32_t denominator) {
        if (unsigned char* bytes = Add(ifd, tag, EXIF_FORMAT_RATIONAL, 1, 8))
            exif_set_rational(bytes, Order, ExifRational{numerator, denominator});
    }

    // libexif allocates the saved bytes from mem_, so they are copied out and then freed with the
    // same allocator. bytes and size start as null and zero, so a save that sets neither gives an
    // empty block.
    std::vector<uint8_t> Save() {
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
        exif_data_save_data(data_.get(), &bytes, &size);
        std::vector<uint8_t> block(bytes, bytes + size);
        exif_mem_free(mem_.get(), bytes);
        return block;
    }

  private:
    // The thumbnail shows the earlier picture, not the one it is carried into.
    void DropThumbnail() {
        exif_mem_free(mem_.get(), data_->data);
        data_->data = nullptr;
        data_->size = 0;
        ExifContent* thumbnail = data_->ifd[EXIF_IFD_1];
        while (thumbnail->count > 0) exif_content_remove_entry(thumbnail, thumbnail->entries[0]);
    }

    // The new entry's bytes, to be filled in, in place of any entry of the same tag;
    // null when it could not be added.
    unsigned char* Add(ExifIfd ifd, ExifTag tag, ExifFormat format, size_t components,
                       size_t unit) {
        // Replacing an existing entry rather than adding beside it keeps each tag once per IFD.
        if (ExifEntry* old = exif_content_get_entry(data_->ifd[ifd], tag))
            exif_content_remove_entry(data_->ifd[ifd], old);
        ExifEntry* entry = exif_entry_new_mem(mem_.get());
        if (entry == nullptr) return nullptr;
        unsigned char* bytes =
            static_cast<unsigned char*>(exif_mem_alloc(mem_.get(), components * unit));
        // If the bytes cannot be allocated, the entry is never added, has no parent, and is
        // released below.
        if (bytes != nullptr) {
            entry->data = bytes;
            entry->tag = tag;
            entry->format = format;
            entry->components = components;
            entry->size = static_cast<unsigned int>(components * unit);
            exif_content_add_entry(data_->ifd[ifd], entry);
        }
        // exif_content_add_entry sets parent, so a set parent tells that the IFD now holds the
        // entry.
        const bool added = entry->parent != nullptr;
        exif_entry_unref(entry);  // the IFD holds it now, or it goes with its bytes
        return added ? bytes : nullptr;
    }

    // Declared before data_, so it is destroyed after data_: members are destroyed in reverse
    // order, and data_ was made from mem_.
    std::unique_ptr<ExifMem, ExifMemRelease> mem_;
    std::unique_ptr<ExifData, ExifDataRelease> data_;
};

// Formats into a 64-byte buffer; snprintf truncates any longer output.
std::string Printed(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// The tags every Exif file must have, where the carried block gave none.
void AddRequiredTags(ExifBuilder& exif) {
    // 72 over 1 dots per inch on both axes.
    for (const ExifTag tag : {EXIF_TAG_X_RESOLUTION, EXIF_TAG_Y_RESOLUTION})
        if (!exif.Has(EXIF_IFD_0, tag)) exif.Rational(EXIF_IFD_0, tag, DotsPerInch, 1);
    if (!exif.Has(EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT))
        exif.Short(EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, ResolutionInInches);
    // libjpeg's default subsampling places chroma between the luma samples.
    if (!exif.Has(EXIF_IFD_0, EXIF_TAG_YCBCR_POSITIONING))
        exif.Short(EXIF_IFD_0, EXIF_TAG_YCBCR_POSITIONING, ChromaCentred);
    if (!exif.Has(EXIF_IFD_EXIF, EXIF_TAG_COMPONENTS_CONFIGURATION))
        exif.Undefined(EXIF_IFD_EXIF, EXIF_TAG_COMPONENTS_CONFIGURATION, ComponentsYCbCr, 4);
    if (!exif.Has(EXIF_IFD_EXIF, EXIF_TAG_FLASH_PIX_VERSION))
        exif.Undefined(EXIF_IFD_EXIF, EXIF_TAG_FLASH_PIX_VERSION, FlashpixVersion, 4);
    if (!exif.Has(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE))
        exif.Short(EXIF_IFD_EXIF, EXIF_TAG_COLOR_SPACE, ColourSpaceSrgb);
}

// JPEG segment lengths are stored big-endian.
uint16_t Big16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]); }

}  // namespace

// Model, software, the Exif version and the pixel size are written over any carried values. The
// required defaults only fill gaps, and the capture time replaces its three tags when it is known.
// An unusable builder gives an empty block, which EncodeJpeg writes no marker for.
std::vector<uint8_t> ExifBlock(const JpegMetadata& metadata, int width, int height) {
    ExifBuilder exif(metadata.carried);
    if (!exif.Usable()) return {};
    if (!metadata.model.empty()) exif.Text(EXIF_IFD_0, EXIF_TAG_MODEL, metadata.model);
    if (!metadata.software.empty()) exif.Text(EXIF_IFD_0, EXIF_TAG_SOFTWARE, metadata.software);
    exif.Undefined(EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, ExifVersion, 4);
    // The carried dimensions describe the earlier picture, so these two tags are always replaced.
    exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, static_cast<uint32_t>(width));
    exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, static_cast<uint32_t>(height));
    AddRequiredTags(exif);
    if (const std::optional<LocalTime>& at = metadata.captured) {
        exif.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL,
                  Printed("%04d:%02d:%02d %02d:%02d:%02d", at->year, at->month, at->day, at->hour,
                          at->minute, at->second));
        // Milliseconds as three digits, so 7 becomes 007.
        exif.Text(EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL, Printed("%03d", at->millisecond));
        // Sign and magnitude are printed separately: -330 minutes gives -05:30, and 60 gives
        // +01:00.
        const int offset = std::abs(at->utcOffsetMinutes);
        exif.Text(
            EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL,
            Printed("%c%02d:%02d", at->utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60));
    }
    return exif.Save();
}

}  // namespace torv::imagefile

namespace torv {

// Walks the segments after the start-of-image marker FF D8. It returns the payload of the first
// APP1 segment that begins with "Exif" and two zero bytes, prefix included, which is the form
// ExifBlock builds.
std::vector<uint8_t> ReadExifBlock(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    uint8_t head[4];
    if (!file.read(reinterpret_cast<char*>(head), 2) || head[0] != 0xff || head[1] != 0xd8)
        return {};
    // The segments before the picture data, each skipped by its length.
    while (file.read(reinterpret_cast<char*>(head), 4) && head[0] == 0xff) {
        const uint8_t marker = head[1];
        const uint16_t length = imagefile::Big16(head + 2);
        // Start of scan and end of image end the header segments, and a length below 2 cannot
        // count its own two bytes.
        if (marker == 0xda || marker == 0xd9 || length < 2) break;
        // The length includes its own two bytes, so a length of 16 leaves 14 bytes of payload.
        std::vector<uint8_t> payload(length - 2u);
        if (!file.read(reinterpret_cast<char*>(payload.data()),
                       static_cast<std::streamsize>(payload.size())))
            break;
        // More than 6 bytes are required, so a bare prefix with no tags is passed over.
        if (marker == 0xe1 && payload.size() > 6 && std::memcmp(payload.data(), "Exif\0\0", 6) == 0)
            return payload;
    }
    return {};
}

}  // namespace torv

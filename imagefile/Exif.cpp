// The Exif block of the JPEG files we write, built with libexif.
#include <libexif/exif-data.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Formats.h"
#include "ImageFile.h"

namespace torv::imagefile {
namespace {

constexpr ExifByteOrder Order = EXIF_BYTE_ORDER_INTEL;
// The first version that knows the offset-time tags.
constexpr char ExifVersion[] = "0231";

struct ExifDataRelease {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};
struct ExifMemRelease {
    void operator()(ExifMem* mem) const { exif_mem_unref(mem); }
};

class ExifBuilder {
  public:
    ExifBuilder() : mem_(exif_mem_new_default()), data_(exif_data_new_mem(mem_.get())) {
        if (!data_) return;
        // Written as given: libexif adds or corrects nothing on its own.
        exif_data_unset_option(data_.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
        exif_data_set_byte_order(data_.get(), Order);
        exif_data_set_data_type(data_.get(), EXIF_DATA_TYPE_COMPRESSED);
    }

    bool Usable() const { return data_ != nullptr; }

    void Text(ExifIfd ifd, ExifTag tag, const std::string& text) {
        if (unsigned char* bytes = Add(ifd, tag, EXIF_FORMAT_ASCII, text.size() + 1, 1))
            std::memcpy(bytes, text.c_str(), text.size() + 1);
    }
    void Undefined(ExifIfd ifd, ExifTag tag, const char* bytes, size_t count) {
        if (unsigned char* target = Add(ifd, tag, EXIF_FORMAT_UNDEFINED, count, 1))
            std::memcpy(target, bytes, count);
    }
    void Long(ExifIfd ifd, ExifTag tag, uint32_t value) {
        if (unsigned char* bytes = Add(ifd, tag, EXIF_FORMAT_LONG, 1, 4))
            exif_set_long(bytes, Order, value);
    }

    std::vector<uint8_t> Save() {
        unsigned char* bytes = nullptr;
        unsigned int size = 0;
        exif_data_save_data(data_.get(), &bytes, &size);
        std::vector<uint8_t> block(bytes, bytes + size);
        exif_mem_free(mem_.get(), bytes);
        return block;
    }

  private:
    // The new entry's bytes, to be filled in; null when it could not be added.
    unsigned char* Add(ExifIfd ifd, ExifTag tag, ExifFormat format, size_t components,
                       size_t unit) {
        ExifEntry* entry = exif_entry_new_mem(mem_.get());
        if (entry == nullptr) return nullptr;
        unsigned char* bytes =
            static_cast<unsigned char*>(exif_mem_alloc(mem_.get(), components * unit));
        if (bytes != nullptr) {
            entry->data = bytes;
            entry->tag = tag;
            entry->format = format;
            entry->components = components;
            entry->size = static_cast<unsigned int>(components * unit);
            exif_content_add_entry(data_->ifd[ifd], entry);
        }
        const bool added = entry->parent != nullptr;
        exif_entry_unref(entry);  // the IFD holds it now, or it goes with its bytes
        return added ? bytes : nullptr;
    }

    std::unique_ptr<ExifMem, ExifMemRelease> mem_;
    std::unique_ptr<ExifData, ExifDataRelease> data_;
};

std::string Printed(const char* format, auto... values) {
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

std::vector<uint8_t> ExifBlock(const JpegMetadata& metadata, int width, int height) {
    ExifBuilder exif;
    if (!exif.Usable()) return {};
    if (!metadata.model.empty()) exif.Text(EXIF_IFD_0, EXIF_TAG_MODEL, metadata.model);
    if (!metadata.software.empty()) exif.Text(EXIF_IFD_0, EXIF_TAG_SOFTWARE, metadata.software);
    exif.Undefined(EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION, ExifVersion, 4);
    exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, static_cast<uint32_t>(width));
    exif.Long(EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, static_cast<uint32_t>(height));
    if (const std::optional<LocalTime>& at = metadata.captured) {
        exif.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL,
                  Printed("%04d:%02d:%02d %02d:%02d:%02d", at->year, at->month, at->day, at->hour,
                          at->minute, at->second));
        exif.Text(EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL, Printed("%03d", at->millisecond));
        const int offset = std::abs(at->utcOffsetMinutes);
        exif.Text(
            EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL,
            Printed("%c%02d:%02d", at->utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60));
    }
    return exif.Save();
}

}  // namespace torv::imagefile

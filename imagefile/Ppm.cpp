#include <cctype>
#include <cstring>
#include <utility>

#include "Formats.h"

namespace torv::imagefile {
namespace {

// Reads the header fields of a binary PPM: whitespace and comments between them.
class HeaderReader {
  public:
    explicit HeaderReader(Bytes file) : file_(file), at_(2) {}

    // A decimal number of at most 9 digits; -1 when there is none.
    long long Number() {
        SkipSpaceAndComments();
        long long value = -1;
        int digits = 0;
        for (; at_ < file_.size() && std::isdigit(file_[at_]) != 0; ++at_, ++digits) {
            if (digits == 9) return -1;
            value = (value < 0 ? 0 : value * 10) + (file_[at_] - '0');
        }
        return value;
    }

    // The single whitespace byte that ends the header; the offset of the pixels after
    // it, or 0 when it is missing.
    size_t PixelOffset() const {
        return at_ < file_.size() && std::isspace(file_[at_]) != 0 ? at_ + 1 : 0;
    }

  private:
    void SkipSpaceAndComments() {
        while (at_ < file_.size()) {
            if (file_[at_] == '#') {
                while (at_ < file_.size() && file_[at_] != '\n') ++at_;
            } else if (std::isspace(file_[at_]) != 0) {
                ++at_;
            } else {
                return;
            }
        }
    }

    Bytes file_;
    size_t at_;
};

// Where the pixels of a PPM lie, from its header alone.
struct PpmLayout {
    long long width, height;
    size_t offset;
};

std::optional<PpmLayout> ReadLayout(Bytes file, std::string* why) {
    HeaderReader header(file);
    const long long width = header.Number();
    const long long height = header.Number();
    const long long maxval = header.Number();
    const size_t offset = header.PixelOffset();
    if (width < 0 || height < 0 || maxval < 0 || offset == 0) {
        *why = "malformed PPM header";
        return std::nullopt;
    }
    if (maxval != 255) {
        *why = "unsupported PPM with maximum value " + std::to_string(maxval);
        return std::nullopt;
    }
    if (!AcceptableSize(width, height, why)) return std::nullopt;
    return PpmLayout{width, height, offset};
}

}  // namespace

std::optional<uint64_t> PpmBytesNeeded(Bytes head, std::string* why) {
    std::optional<PpmLayout> layout = ReadLayout(head, why);
    if (!layout) return std::nullopt;
    return layout->offset + static_cast<uint64_t>(layout->width * layout->height * 3);
}

bool ReadPpm(const OpenFile& file, RowReceiver& rows, std::string* why) {
    std::optional<PpmLayout> layout = ReadLayout(file.head, why);
    if (!layout) return false;
    const auto [width, height, offset] = *layout;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (file.size - offset < rowBytes * height) {
        *why = "truncated PPM pixel data";
        return false;
    }
    if (!rows.Start(static_cast<int>(width), static_cast<int>(height), why)) return false;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rows.RowBuffer(y);
        if (!ReadAt(file.fd, offset + uint64_t{rowBytes} * y, row, rowBytes)) {
            *why = "truncated PPM pixel data";
            return false;
        }
        // Red, green, blue in the file.
        for (size_t i = 0; i < rowBytes; i += 3) std::swap(row[i], row[i + 2]);
        rows.RowDone(y);
    }
    return true;
}

}  // namespace torv::imagefile

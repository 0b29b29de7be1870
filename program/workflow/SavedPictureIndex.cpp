#include "SavedPictureIndex.h"

#include "JobTexts.h"

namespace torv {
namespace {

constexpr std::string_view Header = "torv saved pictures 1\n";
constexpr std::string_view HeaderStart = "torv saved pictures ";
constexpr std::string_view EndStart = "end ";
constexpr std::string_view HexDigits = "0123456789abcdef";
constexpr size_t HexLength = 2 * sizeof(PictureDigest);

std::string Hex(const PictureDigest& digest) {
    std::string text;
    for (uint8_t byte : digest) {
        text += HexDigits[byte >> 4];
        text += HexDigits[byte & 15];
    }
    return text;
}

std::optional<PictureDigest> ParseHex(std::string_view text) {
    if (text.size() != HexLength) return std::nullopt;
    PictureDigest digest{};
    for (size_t i = 0; i < HexLength; ++i) {
        const size_t value = HexDigits.find(text[i]);
        if (value == std::string_view::npos) return std::nullopt;
        digest[i / 2] = static_cast<uint8_t>(digest[i / 2] << 4 | value);
    }
    return digest;
}

PictureDigest ChecksumOf(std::string_view text) {
    return Sha256Of({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void PutLittleEndian(Sha256& hash, uint32_t value) {
    const uint8_t bytes[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    hash.Update(bytes);
}

}  // namespace

PictureDigest DigestOf(const Picture& picture) {
    Sha256 hash;
    PutLittleEndian(hash, static_cast<uint32_t>(picture.width));
    PutLittleEndian(hash, static_cast<uint32_t>(picture.height));
    hash.Update(picture.bytes);
    return hash.Finish();
}

std::string FormatSavedPictureIndex(const std::vector<PictureDigest>& digests) {
    std::string text(Header);
    for (const PictureDigest& digest : digests) text += Hex(digest) + '\n';
    return text + std::string(EndStart) + Hex(ChecksumOf(text)) + '\n';
}

std::optional<std::vector<PictureDigest>> ParseSavedPictureIndex(std::string_view text,
                                                                 std::string* why) {
    if (!text.starts_with(Header)) {
        *why = JobText(text.starts_with(HeaderStart)
                           ? Untranslated("このtorvの知らない形式で書かれています")
                           : Untranslated("保存済み画像の一覧ではありません"));
        return std::nullopt;
    }
    std::vector<PictureDigest> digests;
    for (size_t start = Header.size(); start < text.size();) {
        const size_t end = text.find('\n', start);
        if (end == std::string_view::npos) break;
        const std::string_view line = text.substr(start, end - start);
        if (line.starts_with(EndStart)) {
            if (end + 1 != text.size()) {
                *why = JobText("終わりの行の後に続きがあります");
                return std::nullopt;
            }
            if (ParseHex(line.substr(EndStart.size())) != ChecksumOf(text.substr(0, start))) {
                *why = JobText("チェックサムが内容と合いません");
                return std::nullopt;
            }
            return digests;
        }
        const std::optional<PictureDigest> digest = ParseHex(line);
        if (!digest) {
            *why =
                Formatted(JobText("%zu行目は画像のダイジェストではありません"), digests.size() + 2);
            return std::nullopt;
        }
        digests.push_back(*digest);
        start = end + 1;
    }
    *why = JobText("途中で切れています: 終わりの行がありません");
    return std::nullopt;
}

}  // namespace torv

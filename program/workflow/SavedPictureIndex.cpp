/*
 * Reads and writes the text of the saved-picture index. DigestOf hashes a picture's shape and
 * pixels. ParseSavedPictureJournal picks a format by the header: journal text goes record by
 * record through ParseRecords, where ParseRecord tests each record's check, and earlier-format
 * text goes to ParseFirstFormat, which keeps its digests only when the end line's checksum
 * matches. SavedPictureRecord and FormatSavedPictureJournal write records with the same Hex and
 * CheckOf the parser tests against, so each record written here parses back. Both formats keep
 * only the first occurrence of a repeated digest.
 */
#include "SavedPictureIndex.h"

#include <algorithm>
#include <optional>
#include <set>

#include "JobTexts.h"

namespace torv {
namespace {

constexpr std::string_view Header = "torv saved pictures 2\n";
constexpr std::string_view FirstHeader = "torv saved pictures 1\n";
constexpr std::string_view HeaderStart = "torv saved pictures ";
constexpr std::string_view FirstEndStart = "end ";
constexpr std::string_view HexDigits = "0123456789abcdef";
// 64 hex digits for the 32-byte digest, and 64 + 1 + 8 = 73 characters per record, line end not
// counted.
constexpr size_t HexLength = 2 * sizeof(PictureDigest);
constexpr size_t CheckBytes = 4;
constexpr size_t RecordLength = HexLength + 1 + 2 * CheckBytes;

// Lowercase, high nibble first: the byte 0xa7 gives "a7".
std::string Hex(std::span<const uint8_t> bytes) {
    std::string text;
    for (uint8_t byte : bytes) {
        text += HexDigits[byte >> 4];
        text += HexDigits[byte & 15];
    }
    return text;
}

// The bytes the hex text spells; none unless it is exactly that many lowercase digits.
template <size_t Size>
std::optional<std::array<uint8_t, Size>> ParseHex(std::string_view text) {
    if (text.size() != 2 * Size) return std::nullopt;
    std::array<uint8_t, Size> bytes{};
    for (size_t i = 0; i < 2 * Size; ++i) {
        const size_t value = HexDigits.find(text[i]);
        if (value == std::string_view::npos) return std::nullopt;
        // Each digit shifts the one before it up: for "a7", i = 0 stores 0x0a and i = 1 makes it
        // 0xa7. Uppercase digits are not found above and are refused.
        bytes[i / 2] = static_cast<uint8_t>(bytes[i / 2] << 4 | value);
    }
    return bytes;
}

// The first 4 bytes of the SHA-256 of the digest's own bytes, written as 8 hex digits after it.
std::array<uint8_t, CheckBytes> CheckOf(const PictureDigest& digest) {
    const Sha256Digest hash = Sha256Of(digest);
    std::array<uint8_t, CheckBytes> check;
    std::copy_n(hash.begin(), CheckBytes, check.begin());
    return check;
}

Sha256Digest ChecksumOf(std::string_view text) {
    return Sha256Of({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Fixed byte order, so a digest does not depend on the host's.
void PutLittleEndian(Sha256& hash, uint32_t value) {
    const uint8_t bytes[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    hash.Update(bytes);
}

std::optional<PictureDigest> ParseRecord(std::string_view line) {
    if (line.size() != RecordLength || line[HexLength] != ' ') return std::nullopt;
    const auto digest = ParseHex<sizeof(PictureDigest)>(line.substr(0, HexLength));
    // A check that does not parse is nullopt, which never equals the recomputed check, so it is
    // refused too.
    if (!digest || ParseHex<CheckBytes>(line.substr(HexLength + 1)) != CheckOf(*digest))
        return std::nullopt;
    return digest;
}

// A journal's records: every sound one once; a torn last line is a damaged record.
void ParseRecords(std::string_view records, SavedPictureJournal& journal) {
    std::set<PictureDigest> seen;
    while (!records.empty()) {
        const size_t end = records.find('\n');
        // A last line with no line end is never parsed: it counts as one damaged record.
        const std::optional<PictureDigest> digest =
            end == std::string_view::npos ? std::nullopt : ParseRecord(records.substr(0, end));
        records.remove_prefix(end == std::string_view::npos ? records.size() : end + 1);
        if (!digest) {
            ++journal.damagedRecords;
            journal.compact = false;
        } else if (!seen.insert(*digest).second) {
            journal.compact = false;
        } else {
            journal.digests.push_back(*digest);
        }
    }
}

// The earlier format is trusted whole or not at all: its one checksum covers it all.
void ParseFirstFormat(std::string_view text, SavedPictureJournal& journal) {
    std::vector<PictureDigest> digests;
    for (size_t start = FirstHeader.size(); start < text.size();) {
        const size_t end = text.find('\n', start);
        // No line end left before an end line: falls through to the truncated message below.
        if (end == std::string_view::npos) break;
        const std::string_view line = text.substr(start, end - start);
        if (line.starts_with(FirstEndStart)) {
            if (end + 1 != text.size()) {
                journal.untrusted = JobText("終わりの行の後に続きがあります");
            } else if (ParseHex<sizeof(Sha256Digest)>(line.substr(FirstEndStart.size())) !=
                       ChecksumOf(text.substr(0, start))) {
                journal.untrusted = JobText("チェックサムが内容と合いません");
            } else {
                std::set<PictureDigest> seen;
                for (const PictureDigest& digest : digests)
                    if (seen.insert(digest).second) journal.digests.push_back(digest);
            }
            return;
        }
        const auto digest = ParseHex<sizeof(PictureDigest)>(line);
        if (!digest) {
            journal.untrusted =
                Formatted(JobText("%zu行目は画像のダイジェストではありません"), digests.size() + 2);
            return;
        }
        digests.push_back(*digest);
        start = end + 1;
    }
    journal.untrusted = JobText("途中で切れています: 終わりの行がありません");
}

}  // namespace

PictureDigest DigestOf(const Picture& picture) {
    Sha256 hash;
    PutLittleEndian(hash, static_cast<uint32_t>(picture.width));
    PutLittleEndian(hash, static_cast<uint32_t>(picture.height));
    hash.Update(picture.bytes);
    return hash.Finish();
}

SavedPictureJournal ParseSavedPictureJournal(std::string_view text) {
    SavedPictureJournal journal;
    if (text.empty()) return journal;
    // Only the version 2 header is compact; any other non-empty text is marked not compact, even a
    // sound version 1 file, so it is rewritten as a journal. Empty text stays compact with no
    // pictures.
    journal.compact = text.starts_with(Header);
    if (journal.compact)
        ParseRecords(text.substr(Header.size()), journal);
    else if (text.starts_with(FirstHeader))
        ParseFirstFormat(text, journal);
    else if (text.starts_with(HeaderStart))
        journal.untrusted = JobText("このtorvの知らない形式で書かれています");
    else
        journal.untrusted = JobText("保存済み画像の一覧ではありません");
    return journal;
}

std::string_view SavedPictureJournalHeader() { return Header; }

std::string SavedPictureRecord(const PictureDigest& digest) {
    return Hex(digest) + ' ' + Hex(CheckOf(digest)) + '\n';
}

std::string FormatSavedPictureJournal(const std::vector<PictureDigest>& digests) {
    std::string text(Header);
    // RecordLength + 1 per record for its line end.
    text.reserve(Header.size() + digests.size() * (RecordLength + 1));
    for (const PictureDigest& digest : digests) text += SavedPictureRecord(digest);
    return text;
}

}  // namespace torv

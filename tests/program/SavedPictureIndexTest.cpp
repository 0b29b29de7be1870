// The digest by which `torv save-all --new` knows a picture, and the journal that
// remembers them: known answers, a round trip, damage of every kind confined to its
// record, and the earlier format.
#include <gtest/gtest.h>

#include <string>

#include "FakeJob.h"
#include "SavedPictureIndex.h"

namespace torv::testing {
namespace {

// Two lowercase digits per byte, high nibble first.
std::string Hex(const Sha256Digest& digest) {
    std::string text;
    for (uint8_t byte : digest) {
        constexpr char Digits[] = "0123456789abcdef";
        text += Digits[byte >> 4];
        text += Digits[byte & 15];
    }
    return text;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The byte at position i is (i × 7 + 1) mod 256, used for lengths around SHA-256's 64-byte blocks.
std::vector<uint8_t> Counting(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

// Lengths 55/56, 63/64/65 and 119/120 sit where the padding (a 0x80 byte and an 8-byte length)
// just fits in a block or spills into one more: 55 bytes fit in one block, while 56 need two.
TEST(Sha256Test, GivesTheKnownDigestsAcrossThePaddingBoundaries) {
    const struct {
        std::vector<uint8_t> message;
        const char* digest;
    } cases[] = {
        {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {Bytes("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {Bytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {Counting(55), "16fa57a0a3423a715d594516339f36189d6b5f93754a9714fef202616a9fabfe"},
        {Counting(56), "c37b44e5f1b18554b36966f4f8e08bfbf3164c4b6c10374d12d89850892073c5"},
        {Counting(63), "bbba992d2c85af960fb2987a1fd05e0aa82a3db3c740dd8982a9e273b75e36a3"},
        {Counting(64), "66bd4633ed6f71c4ecfa4763bf7ba1c8ec7612de9aa6c0578a7b675207c71e0b"},
        {Counting(65), "9f7dc47107b750a1f3d35db5d9547f24ef40da5b731b9540d4f43710a154f6c9"},
        {Counting(119), "a3ed307b730fa77c07531300c6e4a282330011d4d4caf6bb7b63ae05950f4b66"},
        {Counting(120), "8e3b15d9fea7472655aa069620b7f8c2e55ee1499f763200a7515fe826e99d20"},
        {std::vector<uint8_t>(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(Sha256Of(c.message)), c.digest) << c.message.size() << " bytes";
        // The same bytes in uneven pieces, some across block ends, some whole blocks.
        Sha256 pieces;
        std::span<const uint8_t> rest(c.message);
        // Piece sizes run 1, 4, 13, 40, 121, 167, 108, … (size × 3 mod 197 + 1), cut short by
        // whatever is left.
        for (size_t size = 1; !rest.empty(); size = size * 3 % 197 + 1) {
            const size_t take = std::min(size, rest.size());
            pieces.Update(rest.first(take));
            rest = rest.subspan(take);
        }
        EXPECT_EQ(Hex(pieces.Finish()), c.digest) << c.message.size() << " bytes in pieces";
    }
}

TEST(SavedPictureIndexTest, DigestTellsPicturesApartByPixelsAndShape) {
    EXPECT_EQ(DigestOf(CameraPicture(1)), DigestOf(CameraPicture(1)));
    EXPECT_NE(DigestOf(CameraPicture(1)), DigestOf(CameraPicture(2)));
    // The same pixel bytes with another width and height must give another digest, so the shape is
    // part of what is hashed.
    Picture reshaped = CameraPicture(1);  // 8 x 6, the same bytes as 16 x 3
    reshaped.width = 16;
    reshaped.height = 3;
    EXPECT_NE(DigestOf(reshaped), DigestOf(CameraPicture(1)));
}

std::vector<PictureDigest> Digests(int count) {
    std::vector<PictureDigest> digests;
    for (int i = 0; i < count; ++i) digests.push_back(DigestOf(CameraPicture(i)));
    return digests;
}

// A file of the earlier format, as an earlier torv wrote it.
std::string FirstFormat(const std::vector<PictureDigest>& digests) {
    // The earlier format: its own header line, one hex digest per line, and an end line holding
    // the SHA-256 of all text before it.
    std::string text = "torv saved pictures 1\n";
    for (const PictureDigest& digest : digests) text += Hex(digest) + '\n';
    return text + "end " + Hex(Sha256Of(Bytes(text))) + '\n';
}

TEST(SavedPictureJournalTest, ReadsBackWhatItWroteRecordByRecord) {
    for (int count : {0, 1, 5}) {
        // For count 0 the text stays empty, and an empty file reads as an empty, compact journal.
        std::string text = count == 0 ? "" : std::string(SavedPictureJournalHeader());
        for (const PictureDigest& digest : Digests(count)) text += SavedPictureRecord(digest);
        EXPECT_EQ(text, count == 0 ? "" : FormatSavedPictureJournal(Digests(count)));
        const SavedPictureJournal journal = ParseSavedPictureJournal(text);
        EXPECT_EQ(journal.digests, Digests(count));
        EXPECT_TRUE(journal.compact);
        EXPECT_EQ(journal.damagedRecords, 0);
        EXPECT_EQ(journal.untrusted, "");
    }
    // Each record is 74 bytes, beginning with the hex digest and a space after the version-2
    // header.
    EXPECT_EQ(SavedPictureRecord(Digests(1)[0]).size(), 74u);
    EXPECT_TRUE(FormatSavedPictureJournal(Digests(1))
                    .starts_with("torv saved pictures 2\n" + Hex(Digests(1)[0]) + " "));
}

// Each damaged record costs that record alone, wherever the damage is: every single
// changed byte of a record and every cut through the last one.
TEST(SavedPictureJournalTest, DropsEachTornOrChangedRecordAndKeepsTheOthers) {
    const std::string text = FormatSavedPictureJournal(Digests(3));
    const size_t header = SavedPictureJournalHeader().size();
    const size_t record = SavedPictureRecord(Digests(1)[0]).size();
    // Every byte after the header is flipped by 0x01 and by 0x20, one change at a time.
    for (size_t at = header; at < text.size(); ++at)
        for (char change : {'\x01', '\x20'}) {
            std::string damaged = text;
            damaged[at] ^= change;
            const SavedPictureJournal journal = ParseSavedPictureJournal(damaged);
            std::vector<PictureDigest> kept = Digests(3);
            // The record holding the byte is dropped. If the byte was a record's newline, the next
            // record slides into the same index and is dropped too, while damagedRecords stays 1.
            // For example, flipping header + 73 loses records 0 and 1.
            kept.erase(kept.begin() + static_cast<long>((at - header) / record));
            // A changed line end joins two records into one damaged line.
            const bool joined = text[at] == '\n' && at + 1 < text.size();
            if (joined) kept.erase(kept.begin() + static_cast<long>((at - header) / record));
            EXPECT_EQ(journal.digests, kept) << at << " ^ " << int(change);
            EXPECT_FALSE(journal.compact);
            EXPECT_EQ(journal.damagedRecords, 1) << at << " ^ " << int(change);
        }
    // Each cut keeps at least one byte of the last record but not all of it, so only that record
    // is lost.
    for (size_t length = text.size() - record + 1; length < text.size(); ++length) {
        const SavedPictureJournal journal = ParseSavedPictureJournal(text.substr(0, length));
        EXPECT_EQ(journal.digests, Digests(2)) << length;
        EXPECT_EQ(journal.damagedRecords, 1);
        EXPECT_FALSE(journal.compact);
    }
}

// Any defect drops every digest and sets untrusted to a reason; a repeated digest is kept once.
// For the cut at 150: the 22-byte header and two 65-byte digest lines end at 152, so the cut falls
// inside the second digest line, before any end line. Offset 22 is the first digit of the first
// digest. The file never counts as compact.
TEST(SavedPictureJournalTest, ReadsTheEarlierFormatWholeOrNotAtAll) {
    const struct {
        std::string text;
        std::vector<PictureDigest> digests;
        std::string untrusted;
    } cases[] = {
        {FirstFormat(Digests(2)), Digests(2), ""},
        {FirstFormat({Digests(2)[1], Digests(2)[1]}), {Digests(2)[1]}, ""},
        {FirstFormat(Digests(2)).substr(0, 150), {}, "途中で切れています: 終わりの行がありません"},
        {FirstFormat(Digests(1)) + "x\n", {}, "終わりの行の後に続きがあります"},
        {"torv saved pictures 1\nABC\n", {}, "2行目は画像のダイジェストではありません"},
        {FirstFormat(Digests(2)).replace(22, 1, "f"), {}, "チェックサムが内容と合いません"},
        {"\x89PNG\r\n\x1a\n garbage", {}, "保存済み画像の一覧ではありません"},
        {"torv saved pictures 3\n", {}, "このtorvの知らない形式で書かれています"},
    };
    for (const auto& c : cases) {
        const SavedPictureJournal journal = ParseSavedPictureJournal(c.text);
        EXPECT_EQ(journal.digests, c.digests) << c.text;
        EXPECT_EQ(journal.untrusted, c.untrusted) << c.text;
        EXPECT_FALSE(journal.compact) << c.text;
    }
}

// The duplicate is not counted as damage, but its presence makes the journal not compact.
TEST(SavedPictureJournalTest, ARepeatedRecordIsKeptOnceAndCompactedAway) {
    const std::string text =
        FormatSavedPictureJournal(Digests(2)) + SavedPictureRecord(Digests(1)[0]);
    const SavedPictureJournal journal = ParseSavedPictureJournal(text);
    EXPECT_EQ(journal.digests, Digests(2));
    EXPECT_EQ(journal.damagedRecords, 0);
    EXPECT_FALSE(journal.compact);
}

}  // namespace
}  // namespace torv::testing

// The digest by which `torv save-all --new` knows a picture, and the index file that
// remembers them: known answers, a round trip, and damage of every kind refused.
#include <gtest/gtest.h>

#include <string>

#include "FakeJob.h"
#include "SavedPictureIndex.h"

namespace torv::testing {
namespace {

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

std::vector<uint8_t> Counting(size_t length) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
    return bytes;
}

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

TEST(SavedPictureIndexTest, ReadsBackWhatItWrote) {
    for (int count : {0, 1, 5}) {
        const std::string text = FormatSavedPictureIndex(Digests(count));
        std::string why;
        EXPECT_EQ(ParseSavedPictureIndex(text, &why), Digests(count)) << why;
    }
    const std::string text = FormatSavedPictureIndex(Digests(1));
    EXPECT_TRUE(text.starts_with("torv saved pictures 1\n" + Hex(Digests(1)[0]) + "\nend "))
        << text;
}

TEST(SavedPictureIndexTest, RefusesEveryTruncationAndEverySingleChangedByte) {
    const std::string text = FormatSavedPictureIndex(Digests(3));
    std::string why;
    for (size_t length = 0; length < text.size(); ++length)
        EXPECT_FALSE(ParseSavedPictureIndex(text.substr(0, length), &why)) << length;
    for (size_t at = 0; at < text.size(); ++at)
        for (char change : {'\x01', '\x20'}) {
            std::string damaged = text;
            damaged[at] ^= change;
            EXPECT_FALSE(ParseSavedPictureIndex(damaged, &why)) << at << " ^ " << int(change);
        }
}

TEST(SavedPictureIndexTest, SaysWhatIsWrongWithADamagedIndex) {
    const std::string good = FormatSavedPictureIndex(Digests(2));
    const std::string digestLine = Hex(Digests(1)[0]) + "\n";
    std::string upperCase = good;
    for (size_t i = good.find('\n') + 1; i < good.find('\n') + 1 + 64; ++i)
        upperCase[i] = static_cast<char>(std::toupper(upperCase[i]));
    std::string extraLine = good;
    extraLine.insert(good.find("end "), digestLine);
    const struct {
        std::string text;
        std::string why;
    } cases[] = {
        {"", "保存済み画像の一覧ではありません"},
        {"\x89PNG\r\n\x1a\n garbage", "保存済み画像の一覧ではありません"},
        {"torv saved pictures 2\n" + good.substr(good.find('\n') + 1),
         "このtorvの知らない形式で書かれています"},
        {good.substr(0, good.find("end ")), "途中で切れています: 終わりの行がありません"},
        {good.substr(0, good.size() - 1), "途中で切れています: 終わりの行がありません"},
        {good + digestLine, "終わりの行の後に続きがあります"},
        {upperCase, "2行目は画像のダイジェストではありません"},
        {extraLine, "チェックサムが内容と合いません"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseSavedPictureIndex(c.text, &why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

}  // namespace
}  // namespace torv::testing

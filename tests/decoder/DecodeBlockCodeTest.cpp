/*
 * Checks DecodeBlockCode, which reads one block's code from its block marker on, writes
 * coefficients by position and returns the offset where it stopped. Each CodeCase gives the bytes,
 * the expected nonzero positions and that offset. SetUp must run BuildCodeTables on the context
 * before any decode, because decoding reads those tables.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "DecoderContext.h"

namespace vindel {
namespace {

struct CodeCase {
    const char* name;
    std::vector<uint8_t> code;      // from the block marker on
    std::map<int, int16_t> values;  // position: value; every other position stays 0
    // Offset from the marker at which decoding stopped. In {176, 64, 131, 15, 0} it is 4, the
    // closing 0; a full block stops at 65 before reaching its 0.
    int32_t stoppedAt;
};

// Gives count + 2 bytes: first, then count copies of byte, then a closing 0.
std::vector<uint8_t> Repeated(uint8_t first, uint8_t byte, int count) {
    std::vector<uint8_t> code(1 + count, byte);
    code[0] = first;
    code.push_back(0);
    return code;
}

std::map<int, int16_t> AllPositions(int16_t value) {
    std::map<int, int16_t> values;
    for (int p = 0; p < 64; ++p) values[p] = value;
    return values;
}

class DecodeBlockCodeTest : public ::testing::Test {
  protected:
    void SetUp() override { BuildCodeTables(context); }

    CoefficientBlock Decode(const std::vector<uint8_t>& code, int32_t* stoppedAt) {
        CoefficientBlock coefficients{};
        *stoppedAt = DecodeBlockCode(coefficients, code, context);
        return coefficients;
    }

    DecoderContext context;
};

TEST_F(DecodeBlockCodeTest, Examples) {
    const CodeCase cases[] = {
        {"long pair", {176, 64, 131, 15, 0}, {{0, 3}, {1, 1}, {2, -1}}, 4},
        {"short then position", {160, 33, 128, 0}, {{0, -31}}, 3},
        {"long -1 then positions", {176, 31, 255, 16, 128, 0}, {{0, -1}}, 5},
        {"escaped zero in a long code", {176, 2, 0, 0}, {{0, 256}}, 3},
        {"long extremes", {176, 0xF0, 0x80, 0x2F, 0xFF, 0}, {{0, -2048}, {1, 2047}}, 5},
        {"pair at 63 drops its second value", {128, 127, 0x5F, 0}, {{63, 3}}, 3},
        {"full block stops at 64", Repeated(160, 129, 65), AllPositions(1), 65},
        {"stops at the 128th byte", Repeated(128, 5, 200), {}, 128},
        {"long code at the 127th byte",
         [] {
             // Repeated gives 127 bytes, so back() is offset 126. Its long code's bytes at 127 and
             // 128 are still read, and decoding stops at the 0 at 129 rather than at 128.
             auto code = Repeated(128, 5, 125);
             code.back() = 0xC5;  // the last position code announces a long code
             code.insert(code.end(), {0x21, 0x02, 0});
             return code;
         }(),
         {{5, 130}},
         129},
    };
    for (const CodeCase& c : cases) {
        int32_t stoppedAt = 0;
        const CoefficientBlock coefficients = Decode(c.code, &stoppedAt);
        EXPECT_EQ(stoppedAt, c.stoppedAt) << c.name;
        for (int p = 0; p < 64; ++p) {
            const auto value = c.values.find(p);
            EXPECT_EQ(coefficients[p], value == c.values.end() ? 0 : value->second)
                << c.name << ", position " << p;
        }
    }
}

TEST_F(DecodeBlockCodeTest, BytesBeyondTheStreamReadAsZero) {
    int32_t stoppedAt = 0;
    // A long code whose second byte is missing, and a code with no bytes at all.
    EXPECT_EQ(Decode({176, 3}, &stoppedAt)[0], 384);
    EXPECT_EQ(stoppedAt, 3);
    CoefficientBlock coefficients{};
    // With no bytes at all, decoding stops at 1 and leaves the block empty.
    EXPECT_EQ(DecodeBlockCode(coefficients, {}, context), 1);
    EXPECT_EQ(coefficients, CoefficientBlock{});
}

}  // namespace
}  // namespace vindel

#include "BlockCode.h"

namespace torv {
namespace {

enum Tag : uint8_t { Position = 0, Pair = 1, Short = 2, Long = 3 };

bool FitsPair(int level) { return level >= -4 && level <= 3; }
bool FitsShort(int level) { return level >= -32 && level <= 31; }

struct Step {
    Tag tag;
    int advance;  // for a position code: the target position
};

// Shortest chain from every position to the end, computed from the back.
struct Plan {
    std::array<int, 65> cost{};
    std::array<Step, 64> step{};
};

Plan PlanCodes(const Levels& levels) {
    Plan plan;
    int nextNonZero = 64;
    for (int p = 63; p >= 0; --p) {
        const int level = levels[p];
        if (level == 0) {
            // A jump to the next non-zero level, or nothing when none is left; a pair
            // that carries this zero together with its non-zero neighbour may be shorter.
            plan.cost[p] = nextNonZero == 64 ? 0 : 1 + plan.cost[nextNonZero];
            plan.step[p] = {Position, nextNonZero};
            if (p < 63 && levels[p + 1] != 0 && FitsPair(levels[p + 1]) &&
                1 + plan.cost[p + 2] < plan.cost[p])
                plan.step[p] = {Pair, 2}, plan.cost[p] = 1 + plan.cost[p + 2];
            continue;
        }
        nextNonZero = p;
        if (FitsShort(level))
            plan.step[p] = {Short, 1}, plan.cost[p] = 1 + plan.cost[p + 1];
        else
            plan.step[p] = {Long, 1}, plan.cost[p] = 2 + plan.cost[p + 1];
        if (p < 63 && FitsPair(level) && FitsPair(levels[p + 1]) &&
            1 + plan.cost[p + 2] < plan.cost[p])
            plan.step[p] = {Pair, 2}, plan.cost[p] = 1 + plan.cost[p + 2];
    }
    return plan;
}

}  // namespace

int BlockCodeLength(const Levels& levels) { return PlanCodes(levels).cost[0]; }

BlockCode EncodeBlockCode(const Levels& levels) {
    const Plan plan = PlanCodes(levels);
    BlockCode code;
    // Each code's first byte announces the next code's tag in bits 7-6, so a code is
    // written first and patched once the next one is known. The last code announces
    // a short code, which keeps even an all-zero low part of its byte non-zero.
    int previousFirstByte = -1;
    auto announce = [&](Tag tag) {
        if (previousFirstByte < 0)
            code.firstTag = tag;
        else
            code.bytes[previousFirstByte] =
                static_cast<uint8_t>((code.bytes[previousFirstByte] & 0x3F) | (tag << 6));
        previousFirstByte = static_cast<int>(code.bytes.size());
    };
    int p = 0;
    while (p < 64 && plan.cost[p] > 0) {
        const Step step = plan.step[p];
        announce(step.tag);
        const int level = levels[p];
        switch (step.tag) {
            case Position:
                code.bytes.push_back(static_cast<uint8_t>(step.advance));
                p = step.advance;
                break;
            case Pair:
                code.bytes.push_back(
                    static_cast<uint8_t>(((level & 7) << 3) | (levels[p + 1] & 7)));
                p += 2;
                break;
            case Short:
                code.bytes.push_back(static_cast<uint8_t>(level & 63));
                p += 1;
                break;
            case Long:
                // Bit 5 of the first byte and bit 7 of the second are not read.
                code.bytes.push_back(static_cast<uint8_t>(0x20 | ((level >> 7) & 31)));
                code.bytes.push_back(static_cast<uint8_t>(0x80 | (level & 127)));
                p += 1;
                break;
        }
    }
    announce(Short);
    return code;
}

}  // namespace torv

/*
 * Checks how the program picks its vector instruction set. A requested set given as a string can
 * only lower the processor's best set. The available sets begin with plain code, and the active
 * set is never above the last of them. On x86-64, every feature a set needs must be one the
 * processor check asks for.
 */
#include <gtest/gtest.h>

#include "SimdSet.h"

namespace torv {
namespace {

TEST(SimdSetTest, RequestLowersTheBestSetButNeverRaisesIt) {
    struct Case {
        const char* value;
        SimdSet best;
        SimdSet expected;
    };
    // A null value keeps the best set. So does an empty string. "avx512" on a processor whose best
    // is Sse2 stays at Sse2, but "avx2" on an Avx512 processor lowers it to Avx2.
    const Case cases[] = {
        {nullptr, SimdSet::Avx2, SimdSet::Avx2},      {"none", SimdSet::Avx2, SimdSet::None},
        {"sse2", SimdSet::Avx2, SimdSet::Sse2},       {"avx2", SimdSet::Sse2, SimdSet::Sse2},
        {"avx2", SimdSet::None, SimdSet::None},       {"AVX2", SimdSet::Avx2, SimdSet::Avx2},
        {"", SimdSet::Sse2, SimdSet::Sse2},           {"avx512", SimdSet::Sse2, SimdSet::Sse2},
        {"avx512", SimdSet::Avx512, SimdSet::Avx512}, {"avx2", SimdSet::Avx512, SimdSet::Avx2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RequestedSimdSet(c.value, c.best), c.expected)
            << (c.value ? c.value : "(unset)") << " with best " << SimdSetName(c.best);
    }
}

TEST(SimdSetTest, ActiveSetIsOneOfTheAvailableOnesAndPlainCodeIsAlwaysThere) {
    const std::vector<SimdSet> sets = AvailableSimdSets();
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(sets.front(), SimdSet::None);
    // EXPECT_LE relies on SimdSet values being ordered from plain code upward, with the highest
    // available set listed last.
    EXPECT_LE(ActiveSimdSet(), sets.back());
}

// A feature the check cannot ask for counts as missing, which would keep its set from
// ever running.
TEST(SimdSetTest, TheProcessorCheckAsksForEveryFeatureASetNeeds) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "vector kernels exist for x86-64 only";
#endif
    for (const SimdSetDescription& description : SimdSets)
        EXPECT_TRUE(UncheckedFeatures(description).empty()) << description.name;
}

}  // namespace
}  // namespace torv

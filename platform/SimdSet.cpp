/*
 * Picks the vector instruction set for this process. It asks the processor about each feature
 * named in SimdSets, splits each set's comma-separated feature list, and takes the highest set
 * whose every feature is reported supported. The feature table is built on the first lookup and
 * kept for the life of the process. ActiveSimdSet lowers that best set by TORV_SIMD, while
 * AvailableSimdSets lists every set up to it.
 */
#include "SimdSet.h"

#include <cstdlib>

namespace torv {
namespace {

// One processor feature name paired with the builtin's answer for it.
struct Feature {
    std::string_view name;
    bool supported;
};

// __builtin_cpu_supports takes only a literal name, hence one line per feature. It also
// checks that the operating system saves the wide and mask registers.
std::vector<Feature> ProcessorFeatures() {
#if defined(__x86_64__)
    // Fills the data __builtin_cpu_supports reads, so the answers below are valid even if this
    // runs during static initialisation.
    __builtin_cpu_init();
// Stringizes its argument, so TORV_FEATURE(avx2) becomes {"avx2", __builtin_cpu_supports("avx2")
// != 0} and the table name always matches the literal asked about.
#define TORV_FEATURE(name) \
    { #name, __builtin_cpu_supports(#name) != 0 }
    return {TORV_FEATURE(sse2),      TORV_FEATURE(popcnt),     TORV_FEATURE(avx2),
            TORV_FEATURE(avx512f),   TORV_FEATURE(avx512vl),   TORV_FEATURE(avx512bw),
            TORV_FEATURE(avx512dq),  TORV_FEATURE(avx512vbmi), TORV_FEATURE(avx512vbmi2),
            TORV_FEATURE(avx512vnni)};
#undef TORV_FEATURE
#else
    // With no features known, every lookup fails, so every set that lists a feature is rejected
    // and only None runs.
    return {};
#endif
}

const Feature* FindFeature(std::string_view name) {
    // A function-local static, so it is built once and thread-safely; the pointers returned below
    // stay valid for the whole process.
    static const std::vector<Feature> features = ProcessorFeatures();
    for (const Feature& feature : features)
        if (feature.name == name) return &feature;
    // Null means the name is not in the table at all, which differs from listed but unsupported;
    // UncheckedFeatures relies on that difference.
    return nullptr;
}

std::vector<std::string_view> FeaturesOf(const SimdSetDescription& description) {
    std::vector<std::string_view> features;
    std::string_view rest = description.features;
    // "avx2,popcnt" gives "avx2" and "popcnt"; None's empty string gives an empty list.
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        features.push_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? "" : rest.substr(comma + 1);
    }
    return features;
}

bool ProcessorRuns(const SimdSetDescription& description) {
    for (std::string_view name : FeaturesOf(description)) {
        const Feature* feature = FindFeature(name);
        // The first unknown or unsupported feature rejects the set; an empty list passes, so None
        // always runs.
        if (feature == nullptr || !feature->supported) return false;
    }
    return true;
}

SimdSet BestSupportedSet() {
    SimdSet best = SimdSet::None;
    // SimdSets is in ascending order and the loop does not stop at a failure, so the last passing
    // set wins.
    for (const SimdSetDescription& description : SimdSets)
        if (ProcessorRuns(description)) best = description.set;
    return best;
}

}  // namespace

std::vector<std::string_view> UncheckedFeatures(const SimdSetDescription& description) {
    std::vector<std::string_view> unchecked;
    for (std::string_view feature : FeaturesOf(description))
        if (FindFeature(feature) == nullptr) unchecked.push_back(feature);
    return unchecked;
}

// Indexes by the enum's value, which relies on SimdSets keeping the order of SimdSet.
std::string_view SimdSetName(SimdSet set) { return SimdSets[static_cast<size_t>(set)].name; }

SimdSet RequestedSimdSet(const char* value, SimdSet best) {
    if (value == nullptr) return best;
    for (const SimdSetDescription& description : SimdSets) {
        // The match is exact and case-sensitive. TORV_SIMD=avx512 with best Avx2 gives Avx2, and
        // "sse2" gives Sse2; "AVX2" matches nothing and falls through to best.
        if (description.name == value) return std::min(description.set, best);
    }
    return best;
}

SimdSet ActiveSimdSet() {
    // Read once; later changes to TORV_SIMD in the same process have no effect.
    static const SimdSet active = RequestedSimdSet(std::getenv("TORV_SIMD"), BestSupportedSet());
    return active;
}

std::vector<SimdSet> AvailableSimdSets() {
    // A separate static from ActiveSimdSet's, and it ignores TORV_SIMD: with best Avx2 the list is
    // None, Sse2, Avx2.
    static const SimdSet best = BestSupportedSet();
    std::vector<SimdSet> sets;
    for (const SimdSetDescription& description : SimdSets) {
        if (description.set <= best) sets.push_back(description.set);
    }
    return sets;
}

}  // namespace torv

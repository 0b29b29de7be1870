// Hands arbitrary text to the reader of `save-all --new`'s journal of saved pictures, a
// file anyone with write access to the base directory can change. Besides never
// crashing, the reader must give back exactly what the writer wrote: a text it calls
// compact is the journal of its digests, and those digests written out read back the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "SavedPictureIndex.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr, "SavedPicturesJournalFuzzer: no kernel sets compared\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const torv::SavedPictureJournal journal = torv::ParseSavedPictureJournal(text);
    const std::set<torv::PictureDigest> distinct(journal.digests.begin(), journal.digests.end());
    if (distinct.size() != journal.digests.size()) std::abort();
    if (!journal.untrusted.empty() && !journal.digests.empty()) std::abort();
    if (journal.damagedRecords > 0 && journal.compact) std::abort();

    const std::string written = torv::FormatSavedPictureJournal(journal.digests);
    if (journal.compact && !text.empty() && written != text) std::abort();
    const torv::SavedPictureJournal reread = torv::ParseSavedPictureJournal(written);
    if (reread.digests != journal.digests || !reread.compact || !reread.untrusted.empty() ||
        reread.damagedRecords != 0)
        std::abort();
    return 0;
}

/*
 * Loads the index of one base directory under a lock and appends to it. The constructor opens and
 * locks the file, parses it, and when the text is not compact replaces it with a journal, then
 * opens the new file again and locks it, since the old lock held only the old file. Add then
 * appends and flushes one record per saved picture, while Contains answers from the digests in
 * memory.
 */
#include "SavedPictures.h"

#include "JobTexts.h"

namespace torv {

SavedPictures::SavedPictures(JobServices& services, const std::string& directory)
    : services_(services), file_(std::filesystem::path(directory) / SavedPictureIndexName) {
    // A rewritten index is opened afresh: the lock belongs to the file it replaced.
    for (bool rewritten = false;; rewritten = true) {
        LockedFileOpening opening = services_.OpenLockedFile(file_);
        if (opening.status != LockedFileOpening::Status::Opened) {
            state_ = opening.status == LockedFileOpening::Status::Stopped ? State::Stopped
                                                                          : State::Refused;
            failure_ = opening.error;
            return;
        }
        SavedPictureJournal journal = ParseSavedPictureJournal(opening.contents);
        // The damage is reported only from the first read, so the rewrite does not report it
        // again.
        if (!rewritten && !journal.untrusted.empty())
            problem_ =
                JobText(SavedPicturesDamagedText) + file_.string() + ": " + journal.untrusted;
        else if (!rewritten && journal.damagedRecords > 0)
            problem_ = DroppedRecordsText(file_.string(), journal.damagedRecords);
        if (!journal.compact && rewritten) {
            // state_ is still Refused here, its initial value.
            failure_ = file_.string() + ": changed by someone else while it was rewritten";
            return;
        }
        if (journal.compact) {
            lock_ = std::move(opening.file);
            empty_ = opening.contents.empty();
            known_.insert(journal.digests.begin(), journal.digests.end());
            state_ = State::Ready;
            return;
        }
        // On failure ReplaceFile has set failure_, and the state stays Refused.
        if (!services_.ReplaceFile(file_, FormatSavedPictureJournal(journal.digests), &failure_))
            return;
    }
}

bool SavedPictures::Add(const PictureDigest& digest, std::string* error) {
    // The digest counts as known even when the write below fails.
    known_.insert(digest);
    std::string record = SavedPictureRecord(digest);
    // The header goes in front of only the first record of an empty file; empty_ is cleared only
    // once that append succeeds, so a failed append puts it in front again next time.
    if (empty_) record.insert(0, SavedPictureJournalHeader());
    if (!lock_->Append(record, error)) return false;
    empty_ = false;
    return lock_->Flush(error);
}

}  // namespace torv

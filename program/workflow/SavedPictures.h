// What `torv save-all --new` knows of earlier such runs into the same base directory:
// the digests of the pictures they saved, kept in the index file there (its format is
// in SavedPictureIndex.h). One run at a time holds the index: it is locked from the
// moment it is read until the run ends.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "JobServices.h"
#include "SavedPictureIndex.h"

namespace torv {

class SavedPictures {
  public:
    enum class State { Ready, Refused, Stopped };

    // Opens, locks and reads the index of `directory` (waiting for another run's lock
    // as OpenLockedFile does: Stopped when the user ends the wait), and rewrites it first
    // when it is not compact. An index
    // that cannot be used at all (not a regular file, reached through a link, locked
    // too long, unwritable) is Refused, with Failure() saying why. One whose text or
    // some of whose records are damaged is used for what can be trusted, and Problem()
    // is the message that says what was dropped.
    SavedPictures(JobServices& services, const std::string& directory);
    State state() const { return state_; }
    const std::string& Failure() const { return failure_; }
    const std::string& Problem() const { return problem_; }

    bool Contains(const PictureDigest& digest) const { return known_.count(digest) != 0; }
    // Remembers a picture just saved, and already on the disk, with one record added to
    // the index and flushed, so that a run that ends anywhere, even by a power cut, leaves
    // every picture saved so far recorded and none recorded that is not saved, and the
    // work per picture does not grow with the index. False, with *error, when the index
    // cannot be written.
    bool Add(const PictureDigest& digest, std::string* error);

  private:
    JobServices& services_;
    const std::filesystem::path file_;
    std::unique_ptr<LockedFile> lock_;
    bool empty_ = false;  // no header yet
    std::set<PictureDigest> known_;
    State state_ = State::Refused;
    std::string failure_;
    std::string problem_;
};

}  // namespace torv

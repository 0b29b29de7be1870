// What `torv save-all --new` knows of earlier such runs into the same base directory:
// the digests of the pictures they saved, kept in the index file there (its format is
// in SavedPictureIndex.h).
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "JobServices.h"
#include "SavedPictureIndex.h"

namespace torv {

class SavedPictures {
  public:
    // Reads the index of `directory`. One that is damaged or cannot be read is not
    // trusted: the run starts from no saved picture, Problem() says what was wrong, and
    // the first picture recorded replaces the file.
    SavedPictures(JobServices& services, const std::string& directory);
    const std::string& Problem() const { return problem_; }

    bool Contains(const PictureDigest& digest) const { return known_.count(digest) != 0; }
    // Remembers a picture just saved and rewrites the index as one atomic replacement,
    // so a run that ends anywhere leaves every picture saved so far recorded. False,
    // with *error, when the index cannot be written.
    bool Add(const PictureDigest& digest, std::string* error);

  private:
    JobServices& services_;
    std::filesystem::path file_;
    std::vector<PictureDigest> digests_;  // file order
    std::set<PictureDigest> known_;
    std::string problem_;
};

}  // namespace torv

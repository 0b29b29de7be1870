#include "SavedPictures.h"

namespace torv {

SavedPictures::SavedPictures(JobServices& services, const std::string& directory)
    : services_(services), file_(std::filesystem::path(directory) / SavedPictureIndexName) {
    const SmallFile index = services_.ReadSmallFile(file_, MaxSavedPictureIndexBytes);
    if (index.status == SmallFile::Status::Unreadable) {
        problem_ = index.error;
        return;
    }
    if (index.status == SmallFile::Status::Absent) return;
    std::string why;
    std::optional<std::vector<PictureDigest>> digests =
        ParseSavedPictureIndex(index.contents, &why);
    if (!digests) {
        problem_ = file_.string() + ": " + why;
        return;
    }
    digests_ = std::move(*digests);
    known_.insert(digests_.begin(), digests_.end());
}

bool SavedPictures::Add(const PictureDigest& digest, std::string* error) {
    digests_.push_back(digest);
    known_.insert(digest);
    return services_.ReplaceFile(file_, FormatSavedPictureIndex(digests_), error);
}

}  // namespace torv

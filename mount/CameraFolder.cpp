/*
 * Presents the camera's pictures as numbered files, keeping a short-lived count, a cache of file
 * bytes and a map of sizes, all guarded by stateMutex_. cameraMutex_ lets one request reach the
 * PictureSource at a time. Each call checks state first, then takes cameraMutex_ and checks again,
 * so callers queued behind a request reuse its result. failures_ lets queued callers fail together
 * with a failed request. A failed count, or a count that drops, forgets all pictures.
 */
#include "CameraFolder.h"

#include <algorithm>
#include <cerrno>

#include "JobTexts.h"
#include "Vindel.h"

namespace torv::mount {
namespace {

// Fetch commands reach this many pictures.
constexpr int FetchablePictures = vindel::CodeLastFetch - vindel::CodeFirstFetch + 1;

}  // namespace

CameraFolder::CameraFolder(PictureSource& source, bool jpeg, size_t cacheBytes,
                           std::function<Clock::time_point()> now)
    : source_(source), jpeg_(jpeg), now_(std::move(now)), cache_(cacheBytes) {}

// Reads up to three digits starting at the first digit and keeps the result only if it lies
// between 1 and FetchablePictures. Example: in "TORV012.jpg" the digits "012" give 12.
int CameraFolder::NumberOf(std::string_view name) const {
    const auto digits = name.find_first_of("0123456789");
    if (digits == std::string_view::npos) return 0;
    int number = 0;
    for (size_t i = digits; i < name.size() && i < digits + 3; ++i)
        number = number * 10 + (name[i] - '0');
    if (number < 1 || number > FetchablePictures) return 0;
    // The name must be the number's own, as save-all writes it, and nothing else.
    return SaveAllFile("", number, jpeg_).filename() == name ? number : 0;
}

int CameraFolder::List(std::vector<std::string>* names) {
    int count = 0;
    if (const int error = FreshCount(&count)) return error;
    names->clear();
    for (int number = 1; number <= count; ++number)
        names->push_back(SaveAllFile("", number, jpeg_).filename().string());
    return 0;
}

int CameraFolder::FreshCount(int* count) {
    const auto fresh = [&] {
        // A count is fresh for CountLifetime after it was set. Example: a count taken at t=0
        // answers calls until t=1s, and the next call after that asks the camera again.
        if (!count_ || now_() - countTime_ >= CountLifetime) return false;
        *count = *count_;
        return true;
    };
    unsigned failuresBefore = 0;
    {
        const std::lock_guard state(stateMutex_);
        if (fresh()) return 0;
        failuresBefore = failures_;
    }
    const std::lock_guard camera(cameraMutex_);
    {
        const std::lock_guard state(stateMutex_);
        // Another caller's request failed while this one waited, so this call returns EIO instead
        // of queuing a second request.
        if (failures_ != failuresBefore) return EIO;
        if (fresh()) return 0;
    }
    const std::optional<int> answer = source_.Count();
    const std::lock_guard state(stateMutex_);
    if (!answer || *answer < 0) {
        ++failures_;
        ForgetPictures();
        return EIO;
    }
    // Fewer pictures than before: not the pictures shown so far.
    if (count_ && *answer < *count_) ForgetPictures();
    // The clamp keeps List from naming pictures that no fetch command can reach.
    count_ = std::min(*answer, FetchablePictures);
    countTime_ = now_();
    *count = *count_;
    return 0;
}

int CameraFolder::Picture(int number, PictureBytes* bytes) {
    int count = 0;
    if (const int error = FreshCount(&count)) return error;
    if (number > count) return ENOENT;
    unsigned failuresBefore = 0;
    {
        const std::lock_guard state(stateMutex_);
        if ((*bytes = cache_.Find(number))) return 0;
        failuresBefore = failures_;
    }
    // Readers of one picture wait here for the first one's fetch, then share its file.
    const std::lock_guard camera(cameraMutex_);
    {
        const std::lock_guard state(stateMutex_);
        if ((*bytes = cache_.Find(number))) return 0;
        if (failures_ != failuresBefore) return EIO;
    }
    std::optional<std::vector<uint8_t>> fetched = source_.Fetch(number);
    const std::lock_guard state(stateMutex_);
    if (!fetched) {
        ++failures_;
        // The next caller asks whether the camera is still there.
        count_.reset();
        return EIO;
    }
    *bytes = std::make_shared<const std::vector<uint8_t>>(std::move(*fetched));
    // The size outlives cache eviction, so Size can answer without a fetch.
    sizes_[number] = (*bytes)->size();
    cache_.Insert(number, *bytes);
    return 0;
}

int CameraFolder::Open(std::string_view name, PictureBytes* bytes) {
    const int number = NumberOf(name);
    return number == 0 ? ENOENT : Picture(number, bytes);
}

int CameraFolder::Size(std::string_view name, uint64_t* size) {
    const int number = NumberOf(name);
    if (number == 0) return ENOENT;
    int count = 0;
    if (const int error = FreshCount(&count)) return error;
    if (number > count) return ENOENT;
    {
        const std::lock_guard state(stateMutex_);
        if (const auto known = sizes_.find(number); known != sizes_.end()) {
            *size = known->second;
            return 0;
        }
    }
    PictureBytes bytes;
    // The size is not known yet, so the picture is fetched and made.
    if (const int error = Picture(number, &bytes)) return error;
    *size = bytes->size();
    return 0;
}

void CameraFolder::ForgetPictures() {
    count_.reset();
    cache_.Clear();
    sizes_.clear();
}

}  // namespace torv::mount

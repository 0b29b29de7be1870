// The camera's pictures as the files of one folder: what a mount shows, independent of
// the file system interface that shows it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PictureCache.h"

namespace torv::mount {

// What a mount asks of the camera. A call may take as long as a lock of the runtime
// directory is waited for; the folder makes one call at a time.
class PictureSource {
  public:
    virtual ~PictureSource() = default;
    // How many pictures the camera holds; no value when no camera answers.
    virtual std::optional<int> Count() = 0;
    // Picture `number` (from 1) as the bytes of its file; no value when it could not be
    // fetched.
    virtual std::optional<std::vector<uint8_t>> Fetch(int number) = 0;
};

inline constexpr size_t DefaultCacheBytes = size_t{256} << 20;
// How long a count is taken as the camera's, so that listing a folder again and again
// costs one request a second, and pictures taken meanwhile still appear.
inline constexpr std::chrono::seconds CountLifetime{1};

// Answers are 0 or an errno value: ENOENT for a name that is no picture of the camera,
// EIO when the camera did not answer. Any number of threads may ask at once.
class CameraFolder {
  public:
    using Clock = std::chrono::steady_clock;
    CameraFolder(PictureSource& source, bool jpeg, size_t cacheBytes = DefaultCacheBytes,
                 std::function<Clock::time_point()> now = Clock::now);

    // "TORV001.jpg" ... for the pictures the camera holds now.
    int List(std::vector<std::string>* names);
    // A picture's file, fetched and made on first use and kept while there is room.
    int Open(std::string_view name, PictureBytes* bytes);
    // The size of its file; known without a fetch once the file has been made.
    int Size(std::string_view name, uint64_t* size);

  private:
    // 0 when name is none of the camera's possible pictures.
    int NumberOf(std::string_view name) const;
    int FreshCount(int* count);
    int Picture(int number, PictureBytes* bytes);
    // A camera that stopped answering may come back as another one: nothing of its
    // pictures is kept. Callers hold stateMutex_.
    void ForgetPictures();

    PictureSource& source_;
    const bool jpeg_;
    const std::function<Clock::time_point()> now_;

    // Taken before stateMutex_, for one camera request at a time.
    std::mutex cameraMutex_;
    std::mutex stateMutex_;
    std::optional<int> count_;
    Clock::time_point countTime_;
    // Requests that failed so far: a caller that waited for the camera while one failed
    // fails with it rather than wait once more, so no caller waits longer than one
    // request's bound however many are queued.
    unsigned failures_ = 0;
    PictureCache cache_;
    std::map<int, uint64_t> sizes_;  // every picture made, kept or not
};

}  // namespace torv::mount

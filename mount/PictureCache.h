// The picture files a mount has made, kept by number up to a total size: the one used
// least recently makes room first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace torv::mount {

using PictureBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Not thread-safe: its owner guards it.
class PictureCache {
  public:
    explicit PictureCache(size_t capacityBytes) : capacity_(capacityBytes) {}

    // Empty when the picture is not kept; a hit makes it the most recently used.
    PictureBytes Find(int number);
    // Keeps the picture, dropping the least recently used ones until it fits. One larger
    // than the whole capacity is not kept: its reader still holds it.
    void Insert(int number, PictureBytes bytes);
    void Clear();
    size_t bytes() const { return used_; }

  private:
    struct Entry {
        int number;
        PictureBytes bytes;
    };
    const size_t capacity_;
    size_t used_ = 0;
    std::list<Entry> recency_;  // most recently used first
    std::map<int, std::list<Entry>::iterator> byNumber_;
};

}  // namespace torv::mount

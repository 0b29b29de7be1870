/*
 * Keeps picture files by number in a list ordered most recently used first, with a map from each
 * number to its list node. Find moves a hit to the front; Insert adds at the front and evicts from
 * the back until the total fits the capacity.
 */
#include "PictureCache.h"

namespace torv::mount {

PictureBytes PictureCache::Find(int number) {
    const auto found = byNumber_.find(number);
    if (found == byNumber_.end()) return nullptr;
    // splice moves the node without invalidating iterators, so the map entry stays valid.
    recency_.splice(recency_.begin(), recency_, found->second);
    return found->second->bytes;
}

void PictureCache::Insert(int number, PictureBytes bytes) {
    // Re-inserting a number first drops its old entry and size, even if the new one will not be
    // kept.
    if (const auto old = byNumber_.find(number); old != byNumber_.end()) {
        used_ -= old->second->bytes->size();
        recency_.erase(old->second);
        byNumber_.erase(old);
    }
    if (bytes->size() > capacity_) return;
    // Ends once enough is dropped, since the check above ensures the picture alone fits: with
    // capacity 10 and used 8, a 5-byte picture evicts oldest entries until used is at most 5.
    while (used_ + bytes->size() > capacity_) {
        const Entry& oldest = recency_.back();
        used_ -= oldest.bytes->size();
        byNumber_.erase(oldest.number);
        recency_.pop_back();
    }
    used_ += bytes->size();
    recency_.push_front({number, std::move(bytes)});
    byNumber_[number] = recency_.begin();
}

void PictureCache::Clear() {
    recency_.clear();
    byNumber_.clear();
    used_ = 0;
}

}  // namespace torv::mount

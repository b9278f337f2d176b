/*
 * Keeps text pictures in a list ordered by use, with a map from each key to its list node; both
 * change together under one mutex. A lookup moves its node to the front, and an insertion adds one
 * there, then drops nodes from the back until the byte total fits the limit. That total is the sum
 * of the sizes stored in the entries, so a removal subtracts the stored size.
 */
#include "platform/graphics/TextPictureCache.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"

namespace platform::graphics {

TextPictureCache& TextPictureCache::shared() {
    // Never destroyed. The pictures are only a saving (every text can be drawn again): the memory
    // warning takes them all.
    static TextPictureCache* cache = new TextPictureCache();
    static const foundation::ObserverToken memoryWarning = foundation::NotificationCenter::defaultCenter().addObserver(
        "UIApplicationDidReceiveMemoryWarningNotification", nullptr,
        [](const foundation::Notification&) { cache->removeAll(); });
    return *cache;
}

std::optional<TextPictureCache::Picture> TextPictureCache::find(const std::string& key) {
    std::lock_guard guard(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    // Splicing relinks the node without copying it, so the iterator kept in the index stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->picture;
}

void TextPictureCache::insert(const std::string& key, Picture picture) {
    if (!picture.pixels) return;
    const std::size_t bytes = picture.pixels->bytesPerRow() * static_cast<std::size_t>(picture.pixels->height()) +
                              key.size();
    std::lock_guard guard(mutex_);
    // The older picture under this key goes even when the new one is then too large to keep, so a
    // replaced picture is not found again.
    if (auto found = index_.find(key); found != index_.end()) {
        bytes_ -= found->second->bytes;
        entries_.erase(found->second);
        index_.erase(found);
    }
    if (bytes > limit_ / 4) return;
    entries_.push_front(Entry{key, std::move(picture), bytes});
    index_[key] = entries_.begin();
    bytes_ += bytes;
    trim();
}

void TextPictureCache::removeAll() {
    std::lock_guard guard(mutex_);
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

std::size_t TextPictureCache::count() const {
    std::lock_guard guard(mutex_);
    return entries_.size();
}

std::size_t TextPictureCache::byteCount() const {
    std::lock_guard guard(mutex_);
    return bytes_;
}

void TextPictureCache::setByteLimit(std::size_t bytes) {
    std::lock_guard guard(mutex_);
    limit_ = bytes;
    trim();
}

std::size_t TextPictureCache::byteLimit() const {
    std::lock_guard guard(mutex_);
    return limit_;
}

// The caller must already hold mutex_: it is not recursive, so locking here again would deadlock.
void TextPictureCache::trim() {
    while (bytes_ > limit_ && !entries_.empty()) {
        bytes_ -= entries_.back().bytes;
        // Before pop_back, because the key is read from the entry about to go.
        index_.erase(entries_.back().key);
        entries_.pop_back();
    }
}

}  // namespace platform::graphics

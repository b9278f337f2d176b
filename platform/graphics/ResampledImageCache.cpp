/*
 * Keeps resampled copies of bitmaps in a recency list, with a hash map from key to list node for
 * lookup. One entry type serves both states: a null picture marks a key merely seen, and a later
 * request fills it in. picture() takes the lock twice, resampling in between, so the second half
 * must look everything up again. bytes_ and pictures_ mirror the list, which is why single entries
 * leave through erase(). That method and evict() expect mutex_ to be held already.
 */
#include "platform/graphics/ResampledImageCache.h"

#include <functional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Bitmap.h"

namespace platform::graphics {

// Mixes in the fields that Key's equality compares. A field left out here would cost collisions,
// not wrong pictures.
std::size_t ResampledImageCache::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<const void*>()(key.bitmap);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    mix(std::hash<int>()(key.width));
    mix(std::hash<int>()(key.height));
    mix(std::hash<double>()(key.scaleX));
    mix(std::hash<double>()(key.scaleY));
    mix(std::hash<double>()(key.phaseX));
    mix(std::hash<double>()(key.phaseY));
    mix(std::hash<int>()(key.quality));
    return h;
}

ResampledImageCache& ResampledImageCache::shared() {
    // Never destroyed. The pictures are only a saving (every image can be drawn directly): the
    // memory warning takes them all.
    static ResampledImageCache* cache = new ResampledImageCache();
    static const foundation::ObserverToken memoryWarning = foundation::NotificationCenter::defaultCenter().addObserver(
        "UIApplicationDidReceiveMemoryWarningNotification", nullptr,
        [](const foundation::Notification&) { cache->removeAll(); });
    return *cache;
}

std::shared_ptr<const Bitmap> ResampledImageCache::picture(const std::shared_ptr<const Bitmap>& bitmap,
                                                           const BitmapContext::ImageLanding& landing,
                                                           InterpolationQuality quality) {
    if (!bitmap || landing.width <= 0 || landing.height <= 0) return nullptr;
    if (landing.width == bitmap->width() && landing.height == bitmap->height()) return nullptr;
    const std::size_t bytes = Bitmap::strideForWidth(landing.width, Bitmap::Format::ARGB32) *
                              static_cast<std::size_t>(landing.height);
    // The limit is 6 MiB: 6,291,456 bytes are still kept, one more is not.
    if (bytes > kByteBudget / 4) return nullptr;
    // The last two doubles are the phase: originX 10.25 with x 10 gives 0.25, as does 37.25 with x
    // 37, so both share a picture.
    const Key key{bitmap.get(),   landing.width,  landing.height, landing.scaleX, landing.scaleY,
                  landing.originX - landing.x, landing.originY - landing.y, static_cast<int>(quality)};
    {
        std::lock_guard lock(mutex_);
        auto found = index_.find(key);
        if (found != index_.end() && found->second->bitmap.lock() != bitmap) {
            erase(found->second);  // the address is another bitmap's now
            // erase() removed the map node, so the old iterator is invalid.
            found = index_.end();
        }
        if (found == index_.end()) {
            entries_.push_front(Entry{key, bitmap, nullptr, 0});
            index_[key] = entries_.begin();
            evict();
            return nullptr;
        }
        // Splicing moves the node without invalidating iterators, so index_ stays right.
        entries_.splice(entries_.begin(), entries_, found->second);
        if (auto kept = entries_.front().picture) {
            ++hits_;
            return kept;
        }
    }
    // Asked for a second time: made outside the lock, then kept unless another thread was quicker.
    std::shared_ptr<const Bitmap> made = BitmapContext::imageAtLanding(*bitmap, landing, quality);
    if (!made) return nullptr;
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    // The entry may have been evicted or cleared while the lock was free.
    if (found == index_.end()) {
        entries_.push_front(Entry{key, bitmap, nullptr, 0});
        found = index_.emplace(key, entries_.begin()).first;
    }
    Entry& entry = *found->second;
    if (!entry.picture) {
        entry.picture = made;
        entry.bytes = bytes;
        bytes_ += bytes;
        ++pictures_;
        // May erase this very entry, so entry must not be used afterwards; made keeps the picture
        // alive.
        evict();
    }
    return made;
}

void ResampledImageCache::erase(Entries::iterator it) {
    if (it->picture) {
        bytes_ -= it->bytes;
        --pictures_;
    }
    // The key lives inside the list node, so the map goes first.
    index_.erase(it->key);
    entries_.erase(it);
}

void ResampledImageCache::evict() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        auto next = std::next(it);
        if (it->bitmap.expired()) erase(it);
        it = next;
    }
    // Walks from the oldest, dropping only the kind over its limit: with 3 pictures within budget
    // and 513 seen-once entries, the oldest seen-once one goes and the walk stops.
    for (auto it = entries_.end(); it != entries_.begin();) {
        --it;
        const bool overBytes = bytes_ > kByteBudget;
        const bool overSeen = entries_.size() - pictures_ > kSeenOnceLimit;
        if (!overBytes && !overSeen) break;
        if ((it->picture && overBytes) || (!it->picture && overSeen)) {
            auto gone = it;
            ++it;
            erase(gone);
        }
    }
}

// Pictures already handed out survive through their shared_ptr; hits_ keeps counting.
void ResampledImageCache::removeAll() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    index_.clear();
    bytes_ = 0;
    pictures_ = 0;
}

std::size_t ResampledImageCache::pictureCount() const {
    std::lock_guard lock(mutex_);
    return pictures_;
}

std::size_t ResampledImageCache::byteCount() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

// Three requests for one key give null, a new picture, then the kept one: one hit.
std::uint64_t ResampledImageCache::hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
}

}  // namespace platform::graphics

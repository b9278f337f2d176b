// platform::graphics::ResampledImageCache: bitmaps kept resampled to the size they are drawn at,
// for images drawn again and again at one size (a skin's double-size artwork on a single-size
// screen, redrawn under every frame of an animation over it): laid over pixel for pixel, such a
// picture costs a copy where resampling costs a filter per pixel.
//
// A picture is found by its bitmap (by address, kept weakly: once the bitmap has gone, its
// pictures are not found), its landing (BitmapContext::exactImageLanding: size, scale and the
// placement within a pixel; not where it lands, since a move by whole pixels keeps the picture)
// and the interpolation quality. It is made only the second time it is asked for, so an image
// drawn once (a camera frame, a photo being edited) costs nothing more than drawing it directly.
// Images drawn at their own size are never kept: drawing them is a copy already.
// The pictures are bounded by bytes, the least recently used going first; so is the count of
// images seen once. The memory warning empties it.
// Threads: any (one lock; the pictures are made outside it).
// Tests: tests/platform/graphics/ResampledImageCacheTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/BitmapContext.h"

namespace platform::graphics {

class Bitmap;

class ResampledImageCache {
public:
    // The pictures kept are at most this many bytes together; a picture above a quarter of it is
    // never kept.
    static constexpr std::size_t kByteBudget = 24u << 20;
    // At most this many images are remembered as seen once.
    static constexpr std::size_t kSeenOnceLimit = 512;

    static ResampledImageCache& shared();

    // The bitmap resampled for the landing, made now if it was asked for before; nullptr when the
    // caller should draw it directly (the first time, at its own size, or too large to keep).
    std::shared_ptr<const Bitmap> picture(const std::shared_ptr<const Bitmap>& bitmap,
                                          const BitmapContext::ImageLanding& landing, InterpolationQuality quality);
    void removeAll();

    // For tests and measurements.
    std::size_t pictureCount() const;
    std::size_t byteCount() const;
    std::uint64_t hits() const;

private:
    struct Key {
        const Bitmap* bitmap = nullptr;
        int width = 0, height = 0;
        double scaleX = 0, scaleY = 0;
        double phaseX = 0, phaseY = 0;  // where the bitmap's corner lands within the picture
        int quality = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key key;
        std::weak_ptr<const Bitmap> bitmap;
        std::shared_ptr<const Bitmap> picture;  // nullptr while seen once
        std::size_t bytes = 0;
    };
    using Entries = std::list<Entry>;

    void evict();
    void erase(Entries::iterator it);

    mutable std::mutex mutex_;
    Entries entries_;  // most recently used first
    std::unordered_map<Key, Entries::iterator, KeyHash> index_;
    std::size_t bytes_ = 0;
    std::size_t pictures_ = 0;
    std::uint64_t hits_ = 0;
};

}  // namespace platform::graphics

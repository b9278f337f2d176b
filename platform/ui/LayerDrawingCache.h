// platform::ui::LayerDrawingCache: the picture of a layer's own drawing (drawInContext) as last
// drawn, kept so that frames which change nothing in the layer draw it from memory instead of
// running its drawing again, as the phone's backing store does.
//
// A layer and every copy taken of it (clone(), render snapshots, presentation copies) share one
// cache. An entry is found only for the same key: the picture's device transform and size, the
// layer's bounds and contents scale, the context's interpolation and antialiasing, the drawing
// delegate and the values of its own the layer's drawing reads (a gradient's colours); anything
// else that changes the drawing must go through setNeedsDisplay, which calls invalidate(). A picture that holds no paint is kept as "empty" without pixels.
// setNeedsDisplayInRect calls invalidateRect(): the picture is kept with the changed rectangle,
// and the next render of the same key redraws only that rectangle of it (as the phone's backing
// store does), cleared and clipped.
// Threads: any; renders on background queues take the cache's own lock. A render that began before
// an invalidation never stores its (possibly stale) picture after it: store() carries the
// generation that lookup() answered.
// Tests: tests/platform/ui/LayerDrawingCacheTest.cpp
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {

class LayerDrawingCache {
public:
    struct Key {
        graphics::AffineTransform pictureTransform;  // user space to the picture's pixels
        int width = 0;
        int height = 0;
        graphics::Rect bounds;
        graphics::CGFloat contentsScale = 1;
        int interpolationQuality = 0;
        bool antialias = true;
        const void* delegate = nullptr;
        // The layer's own values its drawing reads (Layer::ownDrawingValues).
        std::vector<graphics::CGFloat> values;

        bool operator==(const Key& other) const = default;
    };

    struct Lookup {
        bool found = false;
        // The picture; nullptr with found set when the drawing painted nothing.
        std::shared_ptr<const graphics::Bitmap> picture;
        std::uint64_t generation = 0;
        // With found: the part of the bounds to draw again over the picture; null when the
        // picture is whole.
        graphics::Rect dirty = graphics::Rect::null();
    };

    // Whether every byte of the rows is zero (a picture that painted nothing).
    static bool isBlank(const std::uint8_t* data, int width, int height, std::size_t bytesPerRow);

    Lookup lookup(const Key& key) const;
    // Keeps the picture for key unless the cache was invalidated since the lookup that answered
    // generation. A picture whose pixels are all zero is kept as empty.
    void store(const Key& key, std::uint64_t generation, std::shared_ptr<const graphics::Bitmap> picture);
    // Forgets the picture (the drawing changed).
    void invalidate();
    // Marks a rectangle of the bounds changed; a kept picture stays for the rest. A null
    // rectangle forgets the picture, as invalidate() does.
    void invalidateRect(const graphics::Rect& rect);

private:
    mutable std::mutex mutex_;
    bool valid_ = false;
    Key key_;
    std::shared_ptr<const graphics::Bitmap> picture_;
    std::uint64_t generation_ = 0;
    graphics::Rect dirty_ = graphics::Rect::null();
};

}  // namespace platform::ui

#include "platform/ui/LayerDrawingCache.h"

#include <cstring>

namespace platform::ui {

// Eight bytes at a time: full-screen views that draw nothing are common, and this runs once for
// each picture drawn.
bool LayerDrawingCache::isBlank(const std::uint8_t* data, int width, int height, std::size_t bytesPerRow) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = data + static_cast<std::size_t>(y) * bytesPerRow;
        std::size_t i = 0;
        std::uint64_t any = 0;
        for (; i + 32 <= rowBytes; i += 32) {
            std::uint64_t words[4];
            std::memcpy(words, row + i, sizeof(words));
            any |= words[0] | words[1] | words[2] | words[3];
        }
        for (; i < rowBytes; ++i) any |= row[i];
        if (any) return false;
    }
    return true;
}

LayerDrawingCache::Lookup LayerDrawingCache::lookup(const Key& key) const {
    std::lock_guard<std::mutex> guard(mutex_);
    Lookup answer;
    answer.generation = generation_;
    if (valid_ && key_ == key) {
        answer.found = true;
        answer.picture = picture_;
        answer.dirty = dirty_;
    }
    return answer;
}

void LayerDrawingCache::store(const Key& key, std::uint64_t generation, std::shared_ptr<const graphics::Bitmap> picture) {
    // Scanned outside the lock: a miss already paid for drawing the whole picture.
    if (picture && picture->format() == graphics::Bitmap::Format::ARGB32 &&
        isBlank(picture->data(), picture->width(), picture->height(), picture->bytesPerRow()))
        picture = nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    if (generation != generation_) return;
    valid_ = true;
    key_ = key;
    picture_ = std::move(picture);
    dirty_ = graphics::Rect::null();
}

void LayerDrawingCache::invalidate() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++generation_;
    valid_ = false;
    picture_.reset();
    dirty_ = graphics::Rect::null();
}

void LayerDrawingCache::invalidateRect(const graphics::Rect& rect) {
    if (rect.isNull() || rect.isEmpty()) {
        invalidate();
        return;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // A render that looked up before this change must not store its picture after it.
    ++generation_;
    if (!valid_) return;
    dirty_ = dirty_.isNull() ? rect : dirty_.unionWith(rect);
}

}  // namespace platform::ui

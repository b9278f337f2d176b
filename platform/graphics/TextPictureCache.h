// platform::graphics::TextPictureCache: pictures of outlined text kept between draws.
// Widening every glyph's curves into a stroke is by far the costliest way text is drawn here,
// and the same outlined labels come back again and again (each new screen that shows them, each
// refresh of a preview); StringDrawing makes such a picture once, in the device pixels of the
// context it draws into, and lays it over on later draws.
// The cache only stores: the key, built by its one caller, holds everything the pixels depend
// on. A picture remembers where its top-left pixel lies from the device pixel of the text's
// origin. Bounded by bytes, the least recently used pictures leave first; a picture larger than
// a quarter of the bound is not kept. Any thread.
// Tests: tests/platform/graphics/TextPictureCacheTest.cpp
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform::graphics {

class Bitmap;

class TextPictureCache {
public:
    struct Picture {
        std::shared_ptr<const Bitmap> pixels;
        int offsetX = 0;  // device pixels from the origin's pixel to the picture's top-left one
        int offsetY = 0;
    };

    static constexpr std::size_t kDefaultByteLimit = 8u << 20;

    static TextPictureCache& shared();

    std::optional<Picture> find(const std::string& key);
    void insert(const std::string& key, Picture picture);
    void removeAll();
    std::size_t count() const;
    std::size_t byteCount() const;
    // A lower limit drops the least recently used pictures at once.
    void setByteLimit(std::size_t bytes);
    std::size_t byteLimit() const;

private:
    struct Entry {
        std::string key;
        Picture picture;
        std::size_t bytes = 0;
    };
    void trim();

    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t bytes_ = 0;
    std::size_t limit_ = kDefaultByteLimit;
};

}  // namespace platform::graphics

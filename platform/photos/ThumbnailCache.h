// platform::photos::ThumbnailCache: the caching image manager's store of made thumbnails: in
// memory, bounded in bytes (least recently used go first), and on disk in a folder (normally
// Library/Caches/PhotoThumbnails), bounded in bytes too (oldest files go first). A key names the
// asset's identifier, its file's size and time, the pixel size and the content mode, so a
// rewritten file never answers its old thumbnail.
// Thread safety: every member may be called from any thread.
// Tests: tests/platform/photos/ThumbnailCacheTest.cpp
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/graphics/Bitmap.h"
#include "platform/photos/PhotoStore.h"

namespace platform::photos {

struct ThumbnailKey {
    std::string localIdentifier;
    std::uint64_t fileSize = 0;
    std::int64_t fileTime = 0;  // the modification time, milliseconds since the reference date
    int pixelWidth = 0;
    int pixelHeight = 0;
    int contentMode = 0;
    static ThumbnailKey forRecord(const AssetRecord& record, int pixelWidth, int pixelHeight, int contentMode);
    // The key as text, and the disk file's name (a digest of the text).
    std::string text() const;
    std::string fileName() const;
    friend bool operator==(const ThumbnailKey&, const ThumbnailKey&) = default;
};

class ThumbnailCache {
public:
    static constexpr std::size_t kDefaultMemoryBytes = 64u << 20;
    static constexpr std::size_t kDefaultDiskBytes = 256u << 20;

    // The shared cache in <sandbox>/Library/Caches/PhotoThumbnails.
    static std::shared_ptr<ThumbnailCache> shared();
    static void resetForTesting();

    ThumbnailCache(std::filesystem::path folder, std::size_t memoryBytes, std::size_t diskBytes);

    // The memory copy, else the disk copy (then kept in memory too); nullptr when neither.
    std::shared_ptr<graphics::Bitmap> bitmapForKey(const ThumbnailKey& key);
    std::shared_ptr<graphics::Bitmap> memoryBitmapForKey(const ThumbnailKey& key);
    // Keeps the bitmap in memory and writes it to the disk (a failed write logs once).
    void store(const ThumbnailKey& key, const std::shared_ptr<graphics::Bitmap>& bitmap);
    // Empties memory (a memory warning) / memory and disk.
    void removeAllFromMemory();
    void removeAll();

    std::size_t memoryBytes();
    std::size_t diskBytes();
    std::size_t memoryCount();
    const std::filesystem::path& folder() const { return folder_; }

private:
    struct Entry {
        std::string text;
        std::shared_ptr<graphics::Bitmap> bitmap;
        std::size_t bytes;
    };
    void keepInMemoryLocked(const std::string& text, const std::shared_ptr<graphics::Bitmap>& bitmap);
    void trimDiskLocked();
    void measureDiskLocked();

    std::filesystem::path folder_;
    std::size_t memoryLimit_;
    std::size_t diskLimit_;
    std::mutex mutex_;
    std::list<Entry> lru_;  // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> byText_;
    std::size_t memoryUsed_ = 0;
    std::size_t diskUsed_ = 0;
    bool diskMeasured_ = false;
    bool writeFailureLogged_ = false;
};

}  // namespace platform::photos

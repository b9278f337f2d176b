#include "platform/photos/ThumbnailCache.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/foundation/AppFolder.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/ImageSource.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/PngCodec.h"

namespace platform::photos {

namespace fs = std::filesystem;

namespace {

// The age after which a thumbnail's temporary is taken for one whose write never finished.
constexpr std::chrono::minutes kUnfinishedWriteAge{1};

std::mutex gSharedMutex;
std::shared_ptr<ThumbnailCache> gShared;

// A cache file as an image file is read: a FIFO or folder left in its place is refused without
// waiting, a huge file unread.
std::optional<std::vector<std::uint8_t>> readAll(const fs::path& path) {
    return foundation::FileManager::defaultManager().contentsOfRegularFileAtPath(path.string(),
                                                                                 graphics::ImageSource::kMaxFileBytes);
}

// Removes a cache file or the cache's folder without following a link on the way.
bool removeNoFollow(const fs::path& path) {
    return foundation::FileManager::defaultManager().removeItemAtPath(path.string());
}

}  // namespace

ThumbnailKey ThumbnailKey::forRecord(const AssetRecord& record, int pixelWidth, int pixelHeight, int contentMode) {
    ThumbnailKey key;
    key.localIdentifier = record.localIdentifier;
    key.fileSize = record.fileSize;
    key.fileTime = record.modificationDate
                       ? static_cast<std::int64_t>(std::llround(record.modificationDate->timeIntervalSinceReferenceDate() * 1000))
                       : 0;
    key.pixelWidth = pixelWidth;
    key.pixelHeight = pixelHeight;
    key.contentMode = contentMode;
    return key;
}

std::string ThumbnailKey::text() const {
    return localIdentifier + "|" + std::to_string(fileSize) + "|" + std::to_string(fileTime) + "|" +
           std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) + "|" + std::to_string(contentMode);
}

std::string ThumbnailKey::fileName() const { return foundation::sha1Hex(text()) + ".thumb"; }

std::shared_ptr<ThumbnailCache> ThumbnailCache::shared() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        gShared = std::make_shared<ThumbnailCache>(fs::path(foundation::Sandbox::current().caches()) / "PhotoThumbnails",
                                                   kDefaultMemoryBytes, kDefaultDiskBytes);
    }
    return gShared;
}

void ThumbnailCache::resetForTesting() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

ThumbnailCache::ThumbnailCache(fs::path folder, std::size_t memoryBytes, std::size_t diskBytes)
    : folder_(std::move(folder)), memoryLimit_(memoryBytes), diskLimit_(diskBytes) {}

void ThumbnailCache::keepInMemoryLocked(const std::string& text, const std::shared_ptr<graphics::Bitmap>& bitmap) {
    const std::size_t bytes = bitmap->bytesPerRow() * static_cast<std::size_t>(bitmap->height());
    if (auto found = byText_.find(text); found != byText_.end()) {
        memoryUsed_ -= found->second->bytes;
        lru_.erase(found->second);
        byText_.erase(found);
    }
    if (bytes > memoryLimit_) return;  // larger than the whole cache: not kept
    lru_.push_front(Entry{text, bitmap, bytes});
    byText_[text] = lru_.begin();
    memoryUsed_ += bytes;
    while (memoryUsed_ > memoryLimit_ && !lru_.empty()) {
        memoryUsed_ -= lru_.back().bytes;
        byText_.erase(lru_.back().text);
        lru_.pop_back();
    }
}

std::shared_ptr<graphics::Bitmap> ThumbnailCache::memoryBitmapForKey(const ThumbnailKey& key) {
    std::lock_guard lock(mutex_);
    auto found = byText_.find(key.text());
    if (found == byText_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, found->second);
    return lru_.front().bitmap;
}

std::shared_ptr<graphics::Bitmap> ThumbnailCache::bitmapForKey(const ThumbnailKey& key) {
    if (auto bitmap = memoryBitmapForKey(key)) return bitmap;
    const fs::path file = folder_ / key.fileName();
    auto bytes = readAll(file);
    if (!bytes || bytes->empty()) return nullptr;
    std::shared_ptr<graphics::Bitmap> bitmap;
    if (graphics::JpegCodec::looksLikeJpeg(bytes->data(), bytes->size())) {
        bitmap = graphics::JpegCodec::decode(bytes->data(), bytes->size());
    } else if (graphics::PngCodec::looksLikePng(bytes->data(), bytes->size())) {
        bitmap = graphics::PngCodec::decode(bytes->data(), bytes->size());
    }
    if (!bitmap || bitmap->width() != key.pixelWidth || bitmap->height() != key.pixelHeight) {
        // A damaged or foreign file: it goes, and the thumbnail is made again.
        std::lock_guard lock(mutex_);
        std::error_code ec;
        std::uintmax_t size = fs::file_size(file, ec);
        if (ec) size = 0;
        if (removeNoFollow(file) && diskMeasured_) diskUsed_ -= std::min<std::size_t>(diskUsed_, size);
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    keepInMemoryLocked(key.text(), bitmap);
    return bitmap;
}

void ThumbnailCache::store(const ThumbnailKey& key, const std::shared_ptr<graphics::Bitmap>& bitmap) {
    if (!bitmap) return;
    {
        std::lock_guard lock(mutex_);
        keepInMemoryLocked(key.text(), bitmap);
    }
    auto encoded = bitmap->isOpaque() ? graphics::JpegCodec::encode(*bitmap, 0.9) : graphics::PngCodec::encode(*bitmap);
    if (!encoded) return;
    // Thumbnails are written only into the folder the cache made, opened once (a link at its name
    // set aside first) and written relative to that descriptor: a folder swapped for a link
    // meanwhile cannot redirect the write, and each write has a fresh temporary of its own (two
    // workers making the same thumbnail at once never share one).
    bool written = false;
    if (const int folder = foundation::openAppFolderForWriting(folder_.string()); folder >= 0) {
        written = foundation::writeFileAt(folder, key.fileName().c_str(), encoded->data(), encoded->size(),
                                          foundation::FileManager::modeForNewFiles(), false) == 0;
        ::close(folder);
    }
    std::lock_guard lock(mutex_);
    if (!written) {
        if (!writeFailureLogged_) foundation::log("Photo thumbnails: cannot write to " + folder_.string());
        writeFailureLogged_ = true;
        return;
    }
    measureDiskLocked();
    diskUsed_ += encoded->size();
    if (diskUsed_ > diskLimit_) trimDiskLocked();
}

void ThumbnailCache::measureDiskLocked() {
    if (diskMeasured_) return;
    diskMeasured_ = true;
    diskUsed_ = 0;
    // Only the folder the cache made is measured: a link at its name is set aside, never read.
    if (!foundation::ensureAppFolder(folder_.string())) return;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code sizeError;
        if (!it->is_regular_file(sizeError) || it->is_symlink(sizeError)) continue;
        auto size = it->file_size(sizeError);
        if (!sizeError) diskUsed_ += size;
    }
}

void ThumbnailCache::trimDiskLocked() {
    // Oldest files go until three quarters of the bound are left.
    struct File {
        fs::path path;
        fs::file_time_type time;
        std::uintmax_t size;
    };
    std::vector<File> files;
    // Only the folder the cache made is trimmed: a link at its name is set aside first, so the
    // oldest files of whatever it points to are never measured nor deleted.
    if (!foundation::ensureAppFolder(folder_.string())) return;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code e1, e2;
        // A link among the thumbnails is not one of them: neither counted nor followed.
        if (it->is_symlink(e1) || !it->is_regular_file(e2)) continue;
        File f{it->path(), it->last_write_time(e1), it->file_size(e2)};
        if (e1 || e2) continue;
        // A file still being written belongs to its writer, which renames it when done; one left
        // by a write that never finished (the app ended meanwhile) goes like any old file.
        if (foundation::isAtomicFileTemporaryName(it->path().filename().string()) &&
            fs::file_time_type::clock::now() - f.time < kUnfinishedWriteAge)
            continue;
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    diskUsed_ = 0;
    for (const auto& f : files) diskUsed_ += f.size;
    const std::size_t goal = diskLimit_ / 4 * 3;
    for (const auto& f : files) {
        if (diskUsed_ <= goal) break;
        if (removeNoFollow(f.path)) diskUsed_ -= f.size;
    }
}

void ThumbnailCache::removeAllFromMemory() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    byText_.clear();
    memoryUsed_ = 0;
}

void ThumbnailCache::removeAll() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    byText_.clear();
    memoryUsed_ = 0;
    (void)removeNoFollow(folder_);
    diskUsed_ = 0;
    diskMeasured_ = true;
}

std::size_t ThumbnailCache::memoryBytes() {
    std::lock_guard lock(mutex_);
    return memoryUsed_;
}

std::size_t ThumbnailCache::diskBytes() {
    std::lock_guard lock(mutex_);
    measureDiskLocked();
    return diskUsed_;
}

std::size_t ThumbnailCache::memoryCount() {
    std::lock_guard lock(mutex_);
    return lru_.size();
}

}  // namespace platform::photos

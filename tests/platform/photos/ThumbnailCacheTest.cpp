// The thumbnail cache (keys, memory and disk bounds) and the caching image manager over it.
#include "platform/photos/ThumbnailCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "PhotoFixtures.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/photos/Asset.h"
#include "platform/photos/CachingImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using namespace snapora::testing::photos;
using platform::graphics::Bitmap;

std::shared_ptr<Bitmap> flat(int w, int h, std::uint8_t value) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, value);
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return Bitmap::create(w, h, Bitmap::Format::ARGB32, pixels);
}

TEST(ThumbnailCacheTest, KeysChangeWithTheFileTheSizeAndTheMode) {
    AssetRecord record;
    record.localIdentifier = "A/L0/001";
    record.fileSize = 1000;
    record.modificationDate = platform::foundation::Date::withTimeIntervalSinceReferenceDate(5);
    const ThumbnailKey base = ThumbnailKey::forRecord(record, 100, 75, 1);
    AssetRecord rewritten = record;
    rewritten.fileSize = 1001;
    AssetRecord touched = record;
    touched.modificationDate = platform::foundation::Date::withTimeIntervalSinceReferenceDate(6);
    AssetRecord other = record;
    other.localIdentifier = "B/L0/001";
    const ThumbnailKey variants[] = {
        ThumbnailKey::forRecord(rewritten, 100, 75, 1), ThumbnailKey::forRecord(touched, 100, 75, 1),
        ThumbnailKey::forRecord(other, 100, 75, 1),     ThumbnailKey::forRecord(record, 120, 90, 1),
        ThumbnailKey::forRecord(record, 100, 75, 0),
    };
    for (const auto& v : variants) {
        EXPECT_NE(v.text(), base.text());
        EXPECT_NE(v.fileName(), base.fileName());
    }
    EXPECT_EQ(ThumbnailKey::forRecord(record, 100, 75, 1).fileName(), base.fileName());
}

TEST(ThumbnailCacheTest, MemoryAndDiskStayWithinTheirBounds) {
    const fs::path folder = snapora::testing::makeTempDir("thumbs");
    const std::size_t one = 32 * 32 * 4;
    ThumbnailCache cache(folder, one * 3, 6000);
    auto key = [](int i) {
        ThumbnailKey k;
        k.localIdentifier = "P" + std::to_string(i);
        k.pixelWidth = 32;
        k.pixelHeight = 32;
        return k;
    };
    for (int i = 0; i < 3; ++i) cache.store(key(i), flat(32, 32, static_cast<std::uint8_t>(40 * i)));
    ASSERT_TRUE(cache.memoryBitmapForKey(key(0)));  // now the most recent
    cache.store(key(3), flat(32, 32, 200));
    EXPECT_EQ(cache.memoryCount(), 3u);
    EXPECT_LE(cache.memoryBytes(), one * 3);
    EXPECT_TRUE(cache.memoryBitmapForKey(key(0)));
    EXPECT_FALSE(cache.memoryBitmapForKey(key(1)));  // the least recently used went

    // Out of memory, a thumbnail comes back from the disk with its pixels.
    cache.removeAllFromMemory();
    auto again = cache.bitmapForKey(key(2));
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->data()[0], 80, 3);
    EXPECT_EQ(cache.memoryCount(), 1u);

    // The disk keeps under its bound as more come.
    for (int i = 4; i < 40; ++i) cache.store(key(i), flat(32, 32, static_cast<std::uint8_t>(i)));
    EXPECT_LE(cache.diskBytes(), 6000u);
    std::size_t onDisk = 0;
    for (const auto& e : fs::directory_iterator(folder)) onDisk += fs::file_size(e.path());
    EXPECT_LE(onDisk, 6000u);
    EXPECT_GT(onDisk, 0u);

    // A damaged file is no thumbnail: it goes and the caller makes one again.
    cache.removeAllFromMemory();
    writeBytes(folder / key(39).fileName(), Data{1, 2, 3});
    EXPECT_FALSE(cache.bitmapForKey(key(39)));
    EXPECT_FALSE(fs::exists(folder / key(39).fileName()));
}

// The two workers can make the same thumbnail at once, and a store that passes the disk bound
// trims while others write: every write lands, none is reported as failed, and no temporary
// file is left behind.
TEST(ThumbnailCacheTest, ConcurrentWritesOfOneThumbnailAllLand) {
    const fs::path folder = snapora::testing::makeTempDir("thumbs-race");
    ThumbnailCache cache(folder, 1u << 20, 40000);
    ThumbnailKey same;
    same.localIdentifier = "P";
    same.pixelWidth = 32;
    same.pixelHeight = 32;
    snapora::testing::LogCapture log;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&cache, &same, t] {
            for (int round = 0; round < 40; ++round) {
                cache.store(same, flat(32, 32, 60));
                ThumbnailKey other = same;  // others fill the disk, so that stores trim
                other.localIdentifier = "Q" + std::to_string(t) + "-" + std::to_string(round);
                cache.store(other, flat(32, 32, static_cast<std::uint8_t>(round)));
            }
        });
    }
    for (auto& worker : workers) worker.join();
    EXPECT_FALSE(log.contains("cannot write"));
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(platform::foundation::isAtomicFileTemporaryName(entry.path().filename().string())) << entry.path();
    cache.removeAllFromMemory();
    auto kept = cache.bitmapForKey(same);
    if (kept) {
        EXPECT_NEAR(kept->data()[0], 60, 3);  // a trim may have taken it, never spoilt it
    }
}

// A trim leaves a file being written alone, but one left by a write that never finished (older
// than a minute) goes like any old file, so it cannot hold the disk bound for ever.
TEST(ThumbnailCacheTest, ATrimTakesLeftoverPartialFilesOnly) {
    const fs::path folder = snapora::testing::makeTempDir("thumbs-parts");
    const std::string marker(platform::foundation::kAtomicFileMarker);
    const fs::path leftover = folder / (".old.thumb" + marker + "Ab12Cd"), writing = folder / (".new.thumb" + marker + "Zz09xY");
    writeBytes(leftover, Data(3000, 1));
    writeBytes(writing, Data(3000, 2));
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    ThumbnailCache cache(folder, 1u << 20, 8000);
    for (int i = 0; i < 8; ++i) {
        ThumbnailKey key;
        key.localIdentifier = "P" + std::to_string(i);
        key.pixelWidth = 32;
        key.pixelHeight = 32;
        cache.store(key, flat(32, 32, static_cast<std::uint8_t>(i)));
    }
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(writing));
}

class CachingImageManagerTest : public ::testing::Test {
protected:
    EmptyPhotoLibrary emptyLibrary_;
    std::shared_ptr<ThumbnailCache> cache_ =
        std::make_shared<ThumbnailCache>(snapora::testing::makeTempDir("caching"), 64u << 20, 64u << 20);

    static fs::path root() { return PhotoLibrary::sharedPhotoLibrary()->store()->root(); }
};

TEST_F(CachingImageManagerTest, StartedCachingIsFoundByRequestsAndStoppingDropsQueuedWork) {
    for (int i = 0; i < 6; ++i) writeBytes(root() / ("p" + std::to_string(i) + ".jpg"), makeJpeg(600, 400));
    auto assets = Asset::fetchAssetsWithOptions(nullptr)->objects();
    const platform::graphics::Size target{150, 150};
    {
        CachingImageManager manager(cache_);
        manager.startCachingImagesForAssets_targetSize_contentMode_options(assets, target, ImageContentMode::AspectFill, {});
        manager.waitUntilIdle();
        EXPECT_EQ(manager.decodeCount(), 6u);
        EXPECT_EQ(cache_->memoryCount(), 6u);

        // A request of the same size and mode answers once, at once, from the cache.
        int answers = 0;
        std::shared_ptr<platform::graphics::Image> image;
        manager.requestImageForAsset_targetSize_contentMode_options_resultHandler(
            *assets[2], target, ImageContentMode::AspectFill, {}, [&](auto result, const Dictionary& info) {
                ++answers;
                image = result;
                EXPECT_FALSE(platform::foundation::Value(info)[kImageResultIsDegradedKey].boolValue());
            });
        platform::dispatch::RunLoop::main().runUntil([&] { return answers > 0; }, snapora::testing::kHangLimit);
        platform::dispatch::RunLoop::main().runFor(0.05);
        EXPECT_EQ(answers, 1);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size().height, 150);  // aspect fill: the short side covers the target
        EXPECT_EQ(manager.cacheHitCount(), 1u);
    }
    {
        // Another manager (a new grid) finds the thumbnails on the disk.
        cache_->removeAllFromMemory();
        CachingImageManager manager(cache_);
        ImageRequestOptions sync;
        sync.synchronous = true;
        std::shared_ptr<platform::graphics::Image> image;
        manager.requestImageForAsset_targetSize_contentMode_options_resultHandler(
            *assets[0], target, ImageContentMode::AspectFill, sync, [&](auto result, const Dictionary&) { image = result; });
        ASSERT_TRUE(image);
        EXPECT_EQ(manager.cacheHitCount(), 1u);
        EXPECT_EQ(manager.decodeCount(), 0u);
    }
    {
        // Stopping drops what has not started; stopping all drops everything queued. How far the
        // workers got before each stop depends on the machine's load: the stops are judged by
        // what the workers were given, not by a guess of how many jobs they took meanwhile.
        cache_->removeAll();
        CachingImageManager manager(cache_);
        manager.startCachingImagesForAssets_targetSize_contentMode_options(assets, {300, 300}, ImageContentMode::AspectFit, {});
        manager.stopCachingImagesForAssets_targetSize_contentMode_options(assets, {300, 300}, ImageContentMode::AspectFit, {});
        EXPECT_EQ(manager.pendingJobCount(), 0u);
        manager.startCachingImagesForAssets_targetSize_contentMode_options(assets, {80, 80}, ImageContentMode::AspectFit, {});
        manager.stopCachingImagesForAllAssets();
        EXPECT_EQ(manager.pendingJobCount(), 0u);
        // Nothing is queued any more, so no worker takes another job from here on.
        const std::size_t given = manager.takenJobCount();
        manager.waitUntilIdle();
        // Exactly the jobs the workers had taken were made; none of the dropped ones.
        EXPECT_EQ(manager.decodeCount(), given);
        EXPECT_EQ(manager.takenJobCount(), given);
    }
}

TEST_F(CachingImageManagerTest, ARewrittenFileIsNotAnsweredFromItsOldThumbnail) {
    writeBytes(root() / "p.jpg", makeJpeg(400, 400));
    auto before = Asset::fetchAssetsWithOptions(nullptr)->firstObject();
    CachingImageManager manager(cache_);
    manager.startCachingImagesForAssets_targetSize_contentMode_options({before}, {100, 100}, ImageContentMode::AspectFill, {});
    manager.waitUntilIdle();
    writeBytes(root() / "p.jpg", makeJpeg(400, 200));
    auto after = Asset::fetchAssetsWithOptions(nullptr)->firstObject();
    ImageRequestOptions sync;
    sync.synchronous = true;
    std::shared_ptr<platform::graphics::Image> image;
    manager.requestImageForAsset_targetSize_contentMode_options_resultHandler(
        *after, {100, 100}, ImageContentMode::AspectFill, sync, [&](auto result, const Dictionary&) { image = result; });
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 200);
    EXPECT_EQ(image->size().height, 100);
    EXPECT_EQ(manager.cacheHitCount(), 0u);
}

}  // namespace

namespace {

TEST_F(CachingImageManagerTest, AnswersOnTheirWayOutliveTheManager) {
    for (int i = 0; i < 4; ++i) writeBytes(root() / ("p" + std::to_string(i) + ".jpg"), makeJpeg(600, 400));
    auto assets = Asset::fetchAssetsWithOptions(nullptr)->objects();
    auto finals = std::make_shared<int>(0);
    {
        // A grid closed right after asking: its manager goes first.
        CachingImageManager manager(cache_);
        for (const auto& asset : assets) {
            manager.requestImageForAsset_targetSize_contentMode_options_resultHandler(
                *asset, {100, 100}, ImageContentMode::AspectFill, {}, [finals](auto image, const Dictionary& info) {
                    if (image && !platform::foundation::Value(info)[kImageResultIsDegradedKey].boolValue()) ++*finals;
                });
        }
    }
    platform::dispatch::RunLoop::main().runUntil([&] { return *finals == 4; }, snapora::testing::kHangLimit);
    EXPECT_EQ(*finals, 4);
}

}  // namespace

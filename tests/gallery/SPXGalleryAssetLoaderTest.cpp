// The camera's recent-photo loader: the automatic first load, explicit loads, the newest photo of
// the last moment, an empty library, and the recent asset's identifier and thumbnail.
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAssetLoader.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewTestSupport.h"
#include "support/Waits.h"

namespace {

using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::writeBytes;

// Keeps each report as a list of its own, so that tests can count deliveries and compare the
// assets of one load with those of the next. The forced flag holds only the latest report's value.
class RecordingLoaderDelegate : public SPXGalleryAssetLoaderDelegate {
public:
    void galleryAssetsLoader_didLoadRecentAssets_forceLoad(SPXGalleryAssetLoader&,
                                                           const std::vector<std::shared_ptr<SPXGalleryRecentAsset>>& assets,
                                                           bool forceLoad) override {
        reports.push_back(assets);
        forced = forceLoad;
    }
    // One asset is asked for, which is why a library of three photos still gives a report of size
    // 1.
    unsigned numberOfAssetsForGalleryAssetsLoader(SPXGalleryAssetLoader&) override { return 1; }
    std::vector<std::vector<std::shared_ptr<SPXGalleryRecentAsset>>> reports;
    bool forced = false;
};

// Nests the date under the Exif dictionary, in Exif's own form with colons in the date part, for
// makeJpeg to write into the file.
platform::foundation::Dictionary shotAt(const std::string& exifDate) {
    return platform::foundation::Dictionary{{"{Exif}", platform::foundation::Dictionary{{"DateTimeOriginal", exifDate}}}};
}

class SPXGalleryAssetLoaderTest : public viewtest::UITest {
protected:
    snapora::testing::photos::EmptyPhotoLibrary library_;
    std::shared_ptr<RecordingLoaderDelegate> delegate = std::make_shared<RecordingLoaderDelegate>();

    // Reports add up over the whole test, so n is the total so far, not the number of new ones.
    // The result is false if the limit passes first.
    bool waitForReports(std::size_t n) {
        return platform::dispatch::RunLoop::main().runUntil([&] { return delegate->reports.size() >= n; }, snapora::testing::kHangLimit);
    }
};

// The two photos of 2015 are twenty minutes apart and the third is over a year older; b.jpg has
// the latest shot time and is the one expected.
TEST_F(SPXGalleryAssetLoaderTest, ReportsTheNewestPhotoByItselfAndOnEachLoad) {
    const auto root = platform::photos::PhotoStore::defaultRoot();
    writeBytes(root / "old.jpg", makeJpeg(300, 200, shotAt("2014:05:01 10:00:00")));
    writeBytes(root / "a.jpg", makeJpeg(300, 200, shotAt("2015:07:01 10:00:00")));
    writeBytes(root / "b.jpg", makeJpeg(300, 200, shotAt("2015:07:01 10:20:00")));
    auto loader = SPXGalleryAssetLoader::assetLoaderWithDelegate(delegate);
    // Nothing has called loadRecentAssets yet. No report may come within the first 0.6 seconds,
    // and the one that follows can only be the loader's own delayed load.
    run(0.6);
    EXPECT_TRUE(delegate->reports.empty());
    run(0.2);
    ASSERT_TRUE(waitForReports(1));
    ASSERT_EQ(delegate->reports[0].size(), 1u);
    EXPECT_TRUE(delegate->forced);
    auto recent = delegate->reports[0][0];
    EXPECT_EQ(recent->phAsset()->record().relativePath, "b.jpg");
    EXPECT_EQ(recent->identifier(), recent->phAsset()->localIdentifier());
    ASSERT_TRUE(recent->ALAssetURL());

    loader->loadRecentAssets();
    ASSERT_TRUE(waitForReports(2));
    EXPECT_NE(delegate->reports[1][0], recent);  // a fresh recent asset each time
}

// The thumbnail is decoded off the main thread: getThumbnail returns before its block runs, the
// block runs later on the main thread, calls made meanwhile share the one request, and the kept
// thumbnail answers at once afterwards.
TEST_F(SPXGalleryAssetLoaderTest, TheThumbnailComesLaterOnTheMainThreadAndIsRequestedOnce) {
    writeBytes(platform::photos::PhotoStore::defaultRoot() / "a.jpg", makeJpeg(600, 400));
    auto loader = SPXGalleryAssetLoader::assetLoaderWithDelegate(delegate);
    loader->loadRecentAssets();
    ASSERT_TRUE(waitForReports(1));
    ASSERT_EQ(delegate->reports[0].size(), 1u);
    auto recent = delegate->reports[0][0];

    std::shared_ptr<platform::graphics::Image> first, second;
    int calls = 0;
    // Both blocks fold their answer in with &&, so a single call off the main thread leaves this
    // false.
    bool onMain = true;
    recent->getThumbnail([&](auto image) {
        first = image;
        ++calls;
        onMain = onMain && platform::dispatch::isMainThread();
    });
    recent->getThumbnail([&](auto image) {
        second = image;
        ++calls;
        onMain = onMain && platform::dispatch::isMainThread();
    });
    // The main loop has not run since the two requests, so a call counted here would have come
    // from inside getThumbnail.
    EXPECT_EQ(calls, 0) << "the thumbnail was decoded before getThumbnail returned";
    EXPECT_EQ(recent->thumbnail(), nullptr);
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return calls == 2; }, snapora::testing::kHangLimit));
    EXPECT_TRUE(onMain);
    ASSERT_NE(first, nullptr);
    // The pointers are compared: both callers get the same image object, not two equal pictures.
    EXPECT_EQ(first, second);
    EXPECT_EQ(recent->thumbnail(), first);
    EXPECT_EQ(recent->thumbnailRequestCount(), 1);
    // Aspect fill of a 56-point square: the short side reaches the square's pixels.
    const int side = static_cast<int>(SPXGalleryRecentAsset::kThumbnailSide * platform::ui::Screen::mainScreen()->scale());
    // On a screen of scale 2, for instance, the side is 56 * 2 = 112 pixels, and a 600 x 400 photo
    // that fills it measures 168 x 112. Only the shorter side is checked.
    EXPECT_EQ(std::min(first->CGImage()->width(), first->CGImage()->height()), side);

    // Once kept, the thumbnail answers at once, without a new request.
    std::shared_ptr<platform::graphics::Image> third;
    // No loop runs between this call and the check, so the block must have run before getThumbnail
    // returned.
    recent->getThumbnail([&](auto image) { third = image; });
    EXPECT_EQ(third, first);
    EXPECT_EQ(recent->thumbnailRequestCount(), 1);
}

TEST_F(SPXGalleryAssetLoaderTest, ALoaderGoneBeforeItsFirstLoadNeverReports) {
    writeBytes(platform::photos::PhotoStore::defaultRoot() / "a.jpg", makeJpeg(300, 200));
    auto loader = SPXGalleryAssetLoader::assetLoaderWithDelegate(delegate);
    // The loader goes after 0.3 seconds, well inside the 0.6 in which the first test sees no
    // report, so its first load is still pending.
    run(0.3);
    loader.reset();
    run(1);
    // The condition is never true, so the loop runs its full 0.2 seconds and delivers whatever is
    // still queued; the false result is expected and ignored.
    platform::dispatch::RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(delegate->reports.empty());
}

TEST_F(SPXGalleryAssetLoaderTest, AnEmptyLibraryReportsAnEmptyList) {
    auto loader = SPXGalleryAssetLoader::assetLoaderWithDelegate(delegate);
    loader->loadRecentAssets();
    ASSERT_TRUE(waitForReports(1));
    // An empty library is still reported, once and with no assets, so a delegate can tell it from
    // a load that has not finished.
    EXPECT_TRUE(delegate->reports[0].empty());
}

TEST(SPXGalleryRecentAsset, IdentifierFallsBackToTheURL) {
    SPXGalleryRecentAsset recent;
    // With neither a photo nor a URL there is no identifier at all; once the URL is set, its full
    // text serves as one.
    EXPECT_FALSE(recent.identifier());
    recent.setALAssetURL(platform::foundation::URL::URLWithString("assets-library://asset/asset.JPG?id=X&ext=JPG"));
    EXPECT_EQ(recent.identifier(), "assets-library://asset/asset.JPG?id=X&ext=JPG");
    // Without a photo the block still runs, with no image.
    int calls = 0;
    // Starts as true, so that false at the end shows the block ran and was given null.
    bool gotImage = true;
    auto holder = std::make_shared<SPXGalleryRecentAsset>();
    holder->getThumbnail([&](auto image) {
        ++calls;
        gotImage = image != nullptr;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(gotImage);
}

}  // namespace

/*
 * Turns photo-library assets into bitmaps and images and checks their size, orientation and
 * failure results. Each test writes generated JPEG bytes into the fixture's photo store, wraps the
 * matching record in an asset and hands that to SPXUtility. The default size depends on the device
 * profile, which is shared by the whole process, so the model has to be chosen before the
 * conversion and is put back after each test.
 */
#include "foundation/SPXUtility+AssetImage.h"

#include <gtest/gtest.h>

#include "../platform/photos/PhotoFixtures.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/photos/AssetsLibraryAsset.h"
#include "platform/photos/PhotoStore.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace snapora::testing::photos;
using platform::foundation::DeviceProfile;
using platform::graphics::ImageOrientation;
using platform::photos::AssetsLibraryAsset;
using platform::photos::PhotoStore;

class SPXUtilityAssetImageTest : public ::testing::Test {
protected:
    // The profile override outlives a test: one that chose iPhone4,1 would otherwise leave its
    // 1280 pixel default to the next.
    void TearDown() override { useModel("iPhone7,2"); }

    void useModel(const std::string& model) {
        DeviceProfile profile;
        profile.hardwareModel = model;
        DeviceProfile::overrideForTesting(profile);
        // SPXUtility remembers device facts once read, so without this reset the new model would
        // go unnoticed.
        SPXUtility::resetForTesting();
    }

    // An asset of a file put into a library of its own.
    std::shared_ptr<const AssetsLibraryAsset> asset(const std::string& name, const Data& data) {
        // The file goes in first, because the record is then picked from the store's listing by
        // its path relative to the root.
        writeBytes(store->root() / name, data);
        for (auto& record : store->assets()) {
            if (record.relativePath == name) return std::make_shared<AssetsLibraryAsset>(store, record);
        }
        // A null asset is not reported here; it shows up as a failed check in the calling test.
        return nullptr;
    }

    std::shared_ptr<PhotoStore> store = std::make_shared<PhotoStore>(snapora::testing::makeTempDir("library"));
};

TEST_F(SPXUtilityAssetImageTest, ThumbnailsFollowTheLimitTheDeviceAndTheOrientation) {
    auto wide = asset("wide.jpg", makeJpeg(3000, 1500));
    // EXIF orientation 6 asks for a quarter turn clockwise, so this 3000 x 1500 file is shown as
    // 1500 x 3000.
    auto turned = asset("turned.jpg", makeJpeg(3000, 1500, {{"Orientation", 6}}));
    struct Case {
        const char* name;
        const char* model;
        std::shared_ptr<const AssetsLibraryAsset> asset;
        // Limit for the longer side in pixels, where 0 asks for the device's default. With 300,
        // the 3000 x 1500 file shrinks by ten to 300 x 150.
        long size;
        int width, height;
    } cases[] = {
        {"given limit", "iPhone7,2", wide, 300, 300, 150},
        {"default on a fast device", "iPhone7,2", wide, 0, 2560, 1280},
        {"default on a slow device", "iPhone4,1", wide, 0, 1280, 640},
        {"upright", "iPhone7,2", turned, 300, 150, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useModel(c.model);
        auto bitmap = SPXUtility::newImageWithALAsset_withSize(c.asset, c.size);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width(), c.width);
        EXPECT_EQ(bitmap->height(), c.height);
    }
    // The left half of the file is red: turned a quarter clockwise it is on top.
    auto upright = SPXUtility::newImageWithALAsset_withSize(turned, 300);
    // Takes red from bits 16 to 23 and blue from the lowest eight. The bounds are wide because
    // JPEG does not keep colours exactly.
    auto red = [](std::uint32_t argb) { return (argb >> 16 & 0xFF) > 200 && (argb & 0xFF) < 50; };
    // The upright bitmap is 150 x 300, so these points lie near its top and bottom edges. Together
    // they show that the pixels were turned and not just the sides swapped.
    EXPECT_TRUE(red(upright->pixelAt(75, 20)));
    EXPECT_FALSE(red(upright->pixelAt(75, 280)));
}

TEST_F(SPXUtilityAssetImageTest, ImageForCroppingIsCappedUnlessTheThumbnailShapeIsOff) {
    useModel("iPhone4,1");
    // 3000 x 1500 keeps its 2:1 shape at 1280 pixels; 3001 x 1500 becomes 1280 x 640 (2:1),
    // which is not the file's shape, so the full-resolution bitmap is used, uncapped.
    auto even = SPXUtility::imageFromAsset(asset("even.jpg", makeJpeg(3000, 1500)));
    auto odd = SPXUtility::imageFromAsset(asset("odd.jpg", makeJpeg(3001, 1500, {{"Orientation", 8}})));
    ASSERT_TRUE(even);
    ASSERT_TRUE(odd);
    EXPECT_EQ(even->size().width, 1280);
    EXPECT_EQ(odd->size().width, 1500);  // upright: a quarter turn of 3001 x 1500
    EXPECT_EQ(odd->size().height, 3001);
    // Up together with the swapped sides means the turn is already in the pixels; a leftover
    // orientation would turn them a second time.
    EXPECT_EQ(odd->imageOrientation(), ImageOrientation::Up);
}

TEST_F(SPXUtilityAssetImageTest, SavedAdjustmentsThatGiveNoFiltersAreIgnored) {
    auto adjusted = asset("edited.jpg", makeJpeg(400, 200));
    // The adjustments sit beside the picture in a file with .xmp added to its name. They yield no
    // filters, so the adjustment call gives null while the two plain calls still return the
    // picture.
    snapora::testing::writeFile(store->root() / "edited.jpg.xmp", "<x:xmpmeta><crs:Exposure>+1</crs:Exposure></x:xmpmeta>");
    EXPECT_FALSE(SPXUtility::imageFromAssetWithAdjustmentXMP(adjusted));
    auto image = SPXUtility::imageFromAsset(adjusted);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size().width, 400);
    auto capped = SPXUtility::imageWithALAsset_withMaxSize(adjusted, 100);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size().width, 100);
}

TEST_F(SPXUtilityAssetImageTest, CappedImageIsUprightAtScaleOne) {
    auto capped = SPXUtility::imageWithALAsset_withMaxSize(asset("t.jpg", makeJpeg(400, 200, {{"Orientation", 6}})), 100);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->scale(), 1);
    EXPECT_EQ(capped->imageOrientation(), ImageOrientation::Up);
    // 400 x 200 stands upright as 200 x 400, and capping the longer side at 100 makes that 50 x
    // 100.
    EXPECT_EQ(capped->size().width, 50);
    EXPECT_EQ(capped->size().height, 100);
}

TEST_F(SPXUtilityAssetImageTest, MissingAssetsAndUnreadableBytesGiveNothing) {
    EXPECT_FALSE(SPXUtility::newImageWithALAsset_withSize(nullptr, 0));
    EXPECT_FALSE(SPXUtility::imageFromAsset(nullptr));
    EXPECT_FALSE(SPXUtility::imageWithALAsset_withMaxSize(nullptr, 100));

    auto gone = asset("gone.jpg", makeJpeg(64, 64));
    // The asset is made while the file still exists and the file is removed afterwards, which
    // leaves a valid asset whose bytes cannot be read.
    fs::remove(store->root() / "gone.jpg");
    snapora::testing::LogCapture log;
    EXPECT_FALSE(SPXUtility::newImageWithALAsset_withSize(gone, 32));
    EXPECT_TRUE(log.contains("thumbnailForAsset:maxPixelSize: got an error reading an asset: "));
    EXPECT_FALSE(SPXUtility::imageWithALAsset_withMaxSize(gone, 32));
}

}  // namespace

// The picked-photo record on a folder library: empty and assets-library records, the
// assets-library URL of a photo, conversions between the two interfaces, equality, and the
// screen-sized and full-resolution images (a vanished file answers no image).
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryMediaInfo.h"
#include "platform/photos/AssetsLibrary.h"
#include "platform/photos/PhotoStore.h"

namespace {

using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::writeBytes;

class SPXGalleryMediaInfoTest : public ::testing::Test {
protected:
    snapora::testing::photos::EmptyPhotoLibrary library_;

    // Fetches anew on each call, so it must follow the writing of the file. It takes the first
    // result, which names a particular photo only while the library holds one; an empty library
    // gives null, which the caller checks.
    std::shared_ptr<platform::photos::Asset> onlyPhoto() {
        auto result = platform::photos::Asset::fetchAssetsWithOptions(nullptr);
        return result->firstObject();
    }
};

TEST_F(SPXGalleryMediaInfoTest, EmptyAndAssetsLibraryRecords) {
    auto empty = SPXGalleryMediaInfo::initWithEmptyAsset();
    EXPECT_FALSE(empty->hasAsset());
    EXPECT_FALSE(empty->alAssetURL());
    // An empty record still has an SPXAsset object; hasAsset() is what tells that no photo is
    // behind it.
    ASSERT_NE(empty->spxAsset(), nullptr);
    // The flag proves that the block ran at all, since the expectation inside it would otherwise
    // pass unnoticed. It is read right after the call with no waiting, so the answer must come
    // before the method returns.
    bool called = false;
    empty->fullResolutionImageWithProgressHandler_completionBlock(nullptr, [&](auto image, const auto&) {
        called = true;
        EXPECT_EQ(image, nullptr);
    });
    EXPECT_TRUE(called);

    writeBytes(platform::photos::PhotoStore::defaultRoot() / "a.jpg", makeJpeg(400, 300));
    auto photo = onlyPhoto();
    ASSERT_NE(photo, nullptr);
    auto library = std::make_shared<platform::photos::AssetsLibrary>();
    auto al = SPXGalleryHelper::ALAssetFromAsset_withAssetsLibrary(photo, library);
    ASSERT_NE(al, nullptr);
    auto record = SPXGalleryMediaInfo::initWithALAsset(al);
    EXPECT_TRUE(record->hasAsset());
    EXPECT_EQ(record->alAssetURL(), al->assetURL());
    // Converting the photo to the assets-library interface and back must end at the same
    // identifier.
    EXPECT_EQ(SPXGalleryHelper::PHAssetFromAsset(al)->localIdentifier(), photo->localIdentifier());
}

TEST_F(SPXGalleryMediaInfoTest, AssetURLTakesTheIdentifiersFirstPartAndJPG) {
    auto png = gallerytest::photo("ABCD-1234/L0/001/extra");
    // The identifier is cut at its first slash, so ABCD-1234/L0/001/extra gives id=ABCD-1234. A
    // null object, or one that is no photo, gives an empty URL below.
    EXPECT_EQ(SPXGalleryHelper::ALAssetURLFromAsset(png)->absoluteString(),
              "assets-library://asset/asset.JPG?id=ABCD-1234&ext=JPG");
    EXPECT_FALSE(SPXGalleryHelper::ALAssetURLFromAsset(nullptr));
    EXPECT_FALSE(SPXGalleryHelper::ALAssetURLFromAsset(std::make_shared<platform::foundation::Object>()));
}

TEST_F(SPXGalleryMediaInfoTest, EqualityIsTheSameWrappedObject) {
    auto shared = gallerytest::wrap("p", "A");
    SPXGalleryMediaInfo a, b, c, none, other;
    a.setSpxAsset(shared);
    b.setSpxAsset(shared);
    // A second wrapper with the same identifier and album: SPXAsset's own isEqual would call the
    // two equal, but a record compares which object it holds, so a and c differ. Two records that
    // hold nothing are not equal either.
    c.setSpxAsset(gallerytest::wrap("p", "A"));
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_FALSE(a.isEqual(c));
    EXPECT_FALSE(none.isEqual(other));
    // Drops the album identifier "A" and keeps the asset object itself.
    c.resetGroupInfo();
    EXPECT_FALSE(c.spxAsset()->assetCollectionLocalIdentifier());
}

TEST_F(SPXGalleryMediaInfoTest, ImagesOfAPhotoAndOfAVanishedFile) {
    const auto file = platform::photos::PhotoStore::defaultRoot() / "big.jpg";
    writeBytes(file, makeJpeg(3000, 2000));
    auto shared = std::make_shared<SPXGalleryMediaInfo>();
    auto& info = *shared;
    info.setSpxAsset(std::make_shared<SPXAsset>(onlyPhoto(), std::nullopt));
    auto screen = info.fullScreenImage();
    ASSERT_NE(screen, nullptr);
    EXPECT_LE(screen->size().width * screen->scale(), 640.0f + 0.5f);  // fitted into the screen's pixels
    std::shared_ptr<platform::graphics::Image> full;
    std::vector<double> progress;
    info.fullResolutionImageWithProgressHandler_completionBlock([&](double p) { progress.push_back(p); },
                                                                 [&](auto image, const auto&) { full = image; });
    ASSERT_NE(full, nullptr);
    // Size in points times scale gives pixels. The 3000-pixel long side is brought to exactly the
    // full-resolution length, and the image is read straight after the call, so completion must
    // have run by then.
    EXPECT_EQ(std::max(full->size().width, full->size().height) * full->scale(), SPXGalleryHelper::fullResolutionLength());
    EXPECT_FALSE(progress.empty());

    // The file goes after both images were delivered once, so the same record must not answer from
    // an earlier result.
    std::filesystem::remove(file);
    EXPECT_EQ(info.fullScreenImage(), nullptr);
    bool answered = false;
    info.fullResolutionImageWithProgressHandler_completionBlock(nullptr, [&](auto image, const auto&) {
        // The completion block has to be called on failure too, with a null image; a caller
        // waiting for it would otherwise never hear back.
        answered = true;
        EXPECT_EQ(image, nullptr);
    });
    EXPECT_TRUE(answered);
}

}  // namespace

// The gallery's first screen (the camera roll by moments) and the albums list on a library of a
// few thousand photos: what the store's folder costs them, and what they list.
#include <gtest/gtest.h>

#include <cstdio>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAlbumsDataController.h"
#include "gallery/SPXGalleryMomentsDataController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::writeBytes;

class TakingMomentsDelegate : public SPXGalleryBaseAssetsDataControllerDelegate {
public:
    void assetsDataControllerWillChangeAssets() override {}
    void assetsDataControllerDidChangeAssetsWithInfo(const std::shared_ptr<SPXAssetsChange>&) override { ++handedOver; }
    bool isAssetListAvailable() override { return true; }
    int handedOver = 0;
};

class TakingAlbumsDelegate : public SPXGalleryAlbumsDataControllerDelegate {
public:
    void albumsDataControllerWillChangeVisibleAssetCollections() override {}
    void albumsDataControllerDidChangeVisibleAssetCollections() override { ++handedOver; }
    bool isAlbumListOnTop() override { return true; }
    int handedOver = 0;
};

// kPhotos photos two hours apart (each one a moment of its own), a tenth of them at the
// library's top and the others in kAlbums album folders, and a video in every album.
class SPXGalleryLibraryPassTest : public ::testing::Test {
protected:
    static constexpr int kPhotos = 2400;
    static constexpr int kAlbums = 40;
    snapora::testing::photos::EmptyPhotoLibrary library_;

    void SetUp() override {
        const fs::path root = PhotoStore::defaultRoot();
        for (int i = 0; i < kPhotos; ++i) {
            const int hours = i * 2;
            char date[32];
            std::snprintf(date, sizeof date, "2015:%02d:%02d %02d:00:00", 1 + hours / (24 * 28) % 12, 1 + hours / 24 % 28,
                          hours % 24);
            const auto shot = platform::foundation::Dictionary{
                {"{Exif}", platform::foundation::Dictionary{{"DateTimeOriginal", std::string(date)}}}};
            const fs::path folder = i % 10 == 0 ? root : root / ("Album " + std::to_string(i / 10 % kAlbums));
            writeBytes(folder / ("p" + std::to_string(i) + ".jpg"), makeJpeg(8, 8, shot));
        }
        for (int a = 0; a < kAlbums; ++a) writeBytes(root / ("Album " + std::to_string(a)) / "clip.mov", {1, 2, 3, 4});
    }
};

TEST_F(SPXGalleryLibraryPassTest, TheFirstScreenAndTheAlbumsListWalkTheFolderOnceWhateverTheMoments) {
    auto store = PhotoStore::shared();
    // The library read once (its index written), as after the app's first look at it.
    ASSERT_EQ(store->snapshot()->assets.size(), static_cast<std::size_t>(kPhotos + kAlbums));
    const auto walksBefore = store->folderWalksForTesting();

    auto momentsDelegate = std::make_shared<TakingMomentsDelegate>();
    auto moments = SPXGalleryMomentsDataController::initWithAssetCollection(std::make_shared<SPXAssetCollection>());
    moments->setDelegate(momentsDelegate);
    moments->fetch();
    ASSERT_TRUE(moments->waitUntilIdleForTesting(120));

    auto albumsDelegate = std::make_shared<TakingAlbumsDelegate>();
    auto albums = SPXGalleryAlbumsDataController::create();
    albums->setDelegate(albumsDelegate);
    albums->fetch();
    ASSERT_TRUE(albums->waitUntilIdleForTesting(120));

    // Nothing changed in the folder: the snapshot read first answers every fetch of both passes
    // (one walk is allowed for the watch's own look at the index's writes).
    EXPECT_LE(store->folderWalksForTesting() - walksBefore, 1);

    // What they list: a moment a photo, the videos left out; the albums sorted, with counts and
    // covers, handed over once.
    ASSERT_EQ(moments->numberOfSections(), static_cast<std::size_t>(kPhotos + 1));  // + the videos' moment
    EXPECT_EQ(moments->numberOfAssets(), static_cast<std::size_t>(kPhotos));
    EXPECT_GE(momentsDelegate->handedOver, 1);
    EXPECT_EQ(albumsDelegate->handedOver, 1);
    const auto listed = albums->visibleAssetCollections();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(1 + 2 + kAlbums));  // moments, camera roll, recently added
    EXPECT_EQ(listed[1]->assetsCount(), static_cast<std::uint32_t>(kPhotos));
    for (std::size_t i = 3; i < listed.size(); ++i) {
        EXPECT_LE(listed[i]->assetsCount(), listed[i - 1]->assetsCount()) << i;
        EXPECT_EQ(listed[i]->assetsCount(), static_cast<std::uint32_t>(kPhotos * 9 / 10 / kAlbums)) << listed[i]->title();
    }
    for (const auto& entry : listed) EXPECT_NE(entry->thumbnail(), nullptr) << entry->title();
}

}  // namespace

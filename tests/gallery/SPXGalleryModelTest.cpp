// The gallery's photo and album model: identity of photo objects, album entries, the moments'
// flat-index mapping, change records and the grid's item sizes.
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "gallery/SPXAssetsChange.h"
#include "gallery/SPXGalleryAssetsLayout.h"
#include "gallery/SPXMomentList.h"

namespace {

using gallerytest::album;
using gallerytest::filled;
using gallerytest::wrap;
using platform::ui::IndexPath;

TEST(SPXAsset, EqualityIsSamePhotoFromTheSameList) {
    // One photo object shared by the first five cases, so their results depend on the album
    // identifier alone. The last two build separate photo objects, which must be compared by
    // identifier and not by address.
    auto shared = gallerytest::photo("P1/L0/001");
    struct Case {
        std::shared_ptr<SPXAsset> a, b;
        bool equal;
        const char* what;
    };
    const std::vector<Case> cases = {
        {std::make_shared<SPXAsset>(shared, "A"), std::make_shared<SPXAsset>(shared, "A"), true, "same album"},
        {std::make_shared<SPXAsset>(shared, "A"), std::make_shared<SPXAsset>(shared, std::nullopt), false, "album vs moments"},
        {std::make_shared<SPXAsset>(shared, std::nullopt), std::make_shared<SPXAsset>(shared, std::nullopt), true, "moments"},
        {std::make_shared<SPXAsset>(shared, ""), std::make_shared<SPXAsset>(shared, std::nullopt), true, "empty is none"},
        {std::make_shared<SPXAsset>(shared, "A"), std::make_shared<SPXAsset>(shared, "B"), false, "two albums"},
        {wrap("P1/L0/001", "A"), wrap("P2/L0/001", "A"), false, "two photos"},
        {wrap("P1/L0/001", "A"), std::make_shared<SPXAsset>(gallerytest::photo("P1/L0/001"), "A"), true,
         "two snapshots of one photo"},
    };
    for (const auto& c : cases) {
        // Checked in both directions, because an isEqual that treats an empty album identifier as
        // none on one side alone would pass one way and fail the other.
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.what;
        EXPECT_EQ(c.b->isEqual(*c.a), c.equal) << c.what << " (reversed)";
    }
}

TEST(SPXAssetCollection, CameraRollEntryAndListAccess) {
    // An entry built without an album stands for the camera roll by moments; with no list loaded
    // its count is zero.
    SPXAssetCollection roll;
    EXPECT_TRUE(roll.isMoments());
    EXPECT_EQ(roll.key(), "Moment");
    EXPECT_EQ(roll.assetsCount(), 0u);
    EXPECT_FALSE(roll.isRecentlyAdded());

    auto trips = filled(album("TRIPS/L0/040", "Trips"), "t", 3);
    EXPECT_FALSE(trips->isMoments());
    EXPECT_EQ(trips->key(), "TRIPS/L0/040");
    EXPECT_EQ(trips->title(), "Trips");
    EXPECT_EQ(trips->assetsCount(), 3u);
    // -1 and 3 are the first positions outside the valid rows 0 to 2; both answer null instead of
    // reading past the list.
    EXPECT_EQ(trips->assetAtIndex(-1), nullptr);
    EXPECT_EQ(trips->assetAtIndex(3), nullptr);
    ASSERT_NE(trips->assetAtIndex(2), nullptr);

    // Removing a row that does not exist leaves the list as it was.
    trips->removeAssetAtIndex(7);
    EXPECT_EQ(trips->assetsCount(), 3u);
    // Kept to follow one object through the removal: taking out row 0 moves it from row 2 to row
    // 1.
    auto last = trips->assetAtIndex(2);
    trips->removeAssetAtIndex(0);
    EXPECT_EQ(trips->assetsCount(), 2u);
    EXPECT_EQ(trips->assetAtIndex(1), last);

    auto recent = album("RECENT/L0/040", "Recently Added", platform::photos::AssetCollectionType::SmartAlbum, 206);
    EXPECT_TRUE(recent->isRecentlyAdded());
}

TEST(SPXAssetCollection, CountFallsBackFromListToCachedToEstimate) {
    // The last argument is the album's estimated count. The count then follows the best source at
    // hand: the estimate 5, the number 4 set by hand, and finally the loaded list with its single
    // photo, which overrides both.
    auto pets = album("PETS/L0/040", "Pets", platform::photos::AssetCollectionType::Album, 2, 5);
    EXPECT_EQ(pets->assetsCount(), 5u);
    pets->setAssetsCount(4);
    EXPECT_EQ(pets->assetsCount(), 4u);
    pets->setAssets(SPXAssetCollection::Assets{wrap("x", "PETS/L0/040")});
    EXPECT_EQ(pets->assetsCount(), 1u);
    // A single-photo album is counted as one, not hidden as empty.
    EXPECT_EQ(album("ONE", "One", platform::photos::AssetCollectionType::Album, 2, 1)->assetsCount(), 1u);
    // An unknown estimate is counted as zero; passed through, the marker would look like a real
    // number of photos.
    EXPECT_EQ(album("UNKNOWN", "U", platform::photos::AssetCollectionType::Album, 2, SPXAssetCollection::kNotFound)
                  ->assetsCount(),
              0u);
}

TEST(SPXMomentList, FlatIndexAndIndexPathMapBothWays) {
    // The empty middle moment is the point of the test. Flat index 3 lies past the three photos of
    // section 0, skips section 1 and lands on section 2, item 0; index 5 equals the total and has
    // no path.
    SPXMomentList list({filled(std::make_shared<SPXAssetCollection>(), "a", 3),
                        filled(std::make_shared<SPXAssetCollection>(), "b", 0),
                        filled(std::make_shared<SPXAssetCollection>(), "c", 2)});
    struct Case {
        std::size_t index;
        std::optional<IndexPath> path;
    };
    const std::vector<Case> cases = {
        {0, IndexPath(0, 0)}, {2, IndexPath(0, 2)}, {3, IndexPath(2, 0)}, {4, IndexPath(2, 1)}, {5, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.indexPathOfAssetAtIndex(c.index), c.path) << c.index;
        // The way back is tried just where a path exists, and must return the index it started
        // from.
        if (c.path) { EXPECT_EQ(list.indexOfAssetAtIndexPath(*c.path), c.index) << c.index; }
    }
    EXPECT_EQ(list.indexOfAssetAtIndexPath(IndexPath(3, 0)), SPXMomentList::kNotFound);
    // Compares pointers, so both ways of access must reach the same object and not an equal copy.
    EXPECT_EQ(list.assetAtIndex(4), list.momentAtIndex(2)->assetAtIndex(1));
    EXPECT_EQ(list.assetAtIndex(5), nullptr);
    EXPECT_EQ(list.assetAtIndexPath(std::nullopt), nullptr);
    EXPECT_EQ(list.momentAtIndex(3), nullptr);
}

TEST(SPXAssetsChange, OnlyIndexCollectionsCountAsChanges) {
    SPXAssetsChange change;
    EXPECT_FALSE(change.hasChanges());
    EXPECT_EQ(change.newIndexOfCurrentAsset, SPXAssetsChange::kNotFound);
    // The viewer's index is information beside the change, so setting it must not make a delegate
    // animate an update; one entry in an index set does.
    change.newIndexOfCurrentAsset = 3;
    EXPECT_FALSE(change.hasChanges());
    change.changedIndexSet.insert(1);
    EXPECT_TRUE(change.hasChanges());
}

TEST(SPXGalleryAssetsLayout, ItemSizeAndSpacingByScreen) {
    struct Case {
        float width;
        bool pad;
        float spacing, item;
    };
    // At width 375, four items of 91.25 and five gaps of 2 make 375. At 414, five items of 78 and
    // six gaps of 4 make 414.
    const std::vector<Case> cases = {
        {320, false, 2, 77.5f}, {375, false, 2, 91.25f}, {414, false, 4, 78}, {480, false, 2, 78}, {768, true, 20, 100},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(SPXGalleryAssetsLayout::spacingForWidth(c.width, c.pad), c.spacing) << c.width;
        EXPECT_FLOAT_EQ(SPXGalleryAssetsLayout::itemSizeForWidth(c.width, c.pad), c.item) << c.width;
    }
    // Four columns and five gaps fill a narrow phone exactly.
    EXPECT_FLOAT_EQ(4 * SPXGalleryAssetsLayout::itemSizeForWidth(320, false) + 5 * 2, 320);
}

}  // namespace

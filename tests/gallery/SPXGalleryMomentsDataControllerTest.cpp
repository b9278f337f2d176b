// The camera roll by moments on a folder library: sections and their information, the viewer's
// photo as a flat index, and changes at the section and the photo level.
#include <gtest/gtest.h>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryMomentsDataController.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::writeBytes;

class RecordingMomentsDelegate : public SPXGalleryBaseAssetsDataControllerDelegate {
public:
    void assetsDataControllerWillChangeAssets() override {}
    void assetsDataControllerDidChangeAssetsWithInfo(const std::shared_ptr<SPXAssetsChange>& change) override {
        // Keeps null records as well, so the tests can tell a hand-over without a record from no
        // hand-over at all.
        changes.push_back(change);
    }
    bool isAssetListAvailable() override { return available; }
    std::atomic<bool> available{true};
    std::vector<std::shared_ptr<SPXAssetsChange>> changes;
};

// Nests the date the way image metadata does, in the Exif dictionary, in the form "2014:06:03
// 10:00:00". The capture date decides which moment a photo falls into.
platform::foundation::Dictionary shotAt(const std::string& exifDate) {
    return platform::foundation::Dictionary{{"{Exif}", platform::foundation::Dictionary{{"DateTimeOriginal", exifDate}}}};
}

class SPXGalleryMomentsDataControllerTest : public ::testing::Test {
protected:
    snapora::testing::photos::EmptyPhotoLibrary library_;

    void SetUp() override {
        // Sets up three moments in date order: three photos from 2014, the video, which has no
        // Exif date, and two photos from 2030. The far-apart dates keep the photo moments on
        // either side of the video's, so the section without photos lies in the middle.
        root = PhotoStore::defaultRoot();
        for (int i = 0; i < 3; ++i) shoot("a" + std::to_string(i), "2014:06:03 10:0" + std::to_string(i) + ":00");
        writeBytes(root / "clip.mov", {1, 2, 3, 4});  // a moment of videos only, today
        for (int i = 0; i < 2; ++i) shoot("c" + std::to_string(i), "2030:01:01 09:0" + std::to_string(i) + ":00");
    }
    void shoot(const std::string& name, const std::string& exifDate) {
        writeBytes(root / (name + ".jpg"), makeJpeg(40, 30, shotAt(exifDate)));
    }
    // The viewer's photo is set before fetch(), so the first record can already tell its index;
    // null means that no photo is being viewed.
    void open(std::shared_ptr<SPXAsset> shown = nullptr) {
        controller = SPXGalleryMomentsDataController::initWithAssetCollection(std::make_shared<SPXAssetCollection>());
        controller->setDelegate(delegate);
        controller->setCurrentAssetOnPhotoVC(std::move(shown));
        controller->fetch();
        ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    }
    void settle() {
        PhotoStore::shared()->refresh();
        // Waits behind work already on the library's queue, so the controller is not asked for
        // idleness before the change has reached it.
        PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
        ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    }
    // A section without photos appears as 0 and is not skipped, so the result also fixes the
    // number and order of the sections.
    std::vector<std::size_t> counts() const {
        std::vector<std::size_t> out;
        for (std::size_t s = 0; s < controller->numberOfSections(); ++s) out.push_back(controller->numberOfAssetsInsection(s));
        return out;
    }
    // Every photo of the list, by flat index, equals a fresh fetch of every moment's photos.
    void expectListEqualsLibrary() {
        // The expected list strings the moments together in library order. Comparing it with the
        // flat indexes therefore checks the order of the sections, the order inside them and the
        // total in one go.
        const auto options = SPXAsset::defaultFetchOptions();
        std::vector<std::string> fresh, listed;
        auto moments = AssetCollection::fetchMomentsWithOptions(nullptr);
        for (const auto& moment : *moments) {
            auto photos = Asset::fetchAssetsInAssetCollection_options(*moment, &options);
            for (const auto& p : *photos) fresh.push_back(p->localIdentifier());
        }
        for (std::size_t i = 0; i < controller->numberOfAssets(); ++i)
            listed.push_back(controller->assetAtIndex(i)->originalAsset()->localIdentifier());
        EXPECT_EQ(listed, fresh);
    }

    fs::path root;
    std::shared_ptr<RecordingMomentsDelegate> delegate = std::make_shared<RecordingMomentsDelegate>();
    std::shared_ptr<SPXGalleryMomentsDataController> controller;
};

TEST_F(SPXGalleryMomentsDataControllerTest, SectionsFollowTheMomentsEmptyOnesIncluded) {
    open();
    EXPECT_EQ(counts(), (std::vector<std::size_t>{3, 0, 2}));
    EXPECT_EQ(controller->numberOfAssets(), 5u);
    // Flat index 3 follows the three photos of section 0 and passes the empty section 1.
    EXPECT_EQ(controller->indexPathOfAssetAtIndex(3), platform::ui::IndexPath(2, 0));
    auto info = controller->infoOfSection(0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("count").integerValue(), 3);
    EXPECT_EQ(info->at("location").stringValue(), "");
    // The three photos were taken minutes apart on one day, so the text must be a single date
    // without the '~'.
    EXPECT_EQ(info->at("date").stringValue().find('~'), std::string::npos);
    EXPECT_NE(info->at("date").stringValue().find("2014"), std::string::npos);
    // Section 3 is the first one past the end and gives no information.
    EXPECT_FALSE(controller->infoOfSection(3));
    // Photos listed by moments carry no album identifier, and equality of SPXAsset depends on it:
    // with one, they would no longer equal the same photo wrapped for the moments.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(controller->assetAtIndex(i)->assetCollectionLocalIdentifier());
}

TEST_F(SPXGalleryMomentsDataControllerTest, TheViewersPhotoIsFoundAsAFlatIndex) {
    const auto options = SPXAsset::defaultFetchOptions();
    auto moments = AssetCollection::fetchMomentsWithOptions(nullptr);
    // Section 2 is the 2030 moment. Its second photo has the flat index 3 + 0 + 1 = 4, which the
    // first record must name.
    auto last = Asset::fetchAssetsInAssetCollection_options(*moments->objectAtIndex(2), &options);
    open(std::make_shared<SPXAsset>(last->objectAtIndex(1), std::nullopt));
    ASSERT_EQ(delegate->changes.size(), 1u);
    ASSERT_NE(delegate->changes[0], nullptr);
    EXPECT_EQ(delegate->changes[0]->newIndexOfCurrentAsset, 4u);
}

// The viewer's delete finds its photo by a search in the library's order (date, then path):
// every photo of every section, two taken at the same second and the empty section of videos
// among them, is found at its flat index; one the list does not hold is not.
TEST_F(SPXGalleryMomentsDataControllerTest, EveryPhotoIsFoundAtItsFlatIndex) {
    // same-b is written before same-a with the same second, so the order of writing cannot stand
    // in for the path that breaks the tie. Both join the first moment, which grows from 3 to 5.
    shoot("same-b", "2014:06:03 10:05:00");
    shoot("same-a", "2014:06:03 10:05:00");
    open();
    ASSERT_EQ(counts(), (std::vector<std::size_t>{5, 0, 2}));
    for (std::size_t i = 0; i < controller->numberOfAssets(); ++i) {
        auto listed = controller->assetAtIndex(i);
        ASSERT_TRUE(listed);
        // Ties and the empty section are where a search by position could land one off, so each
        // photo must come back at exactly the index it was read from.
        EXPECT_EQ(controller->indexOfAsset(*listed), std::optional<std::size_t>(i)) << listed->originalAsset()->record().relativePath;
    }
    // A photo that is not in the list gives no index, rather than the place where the search
    // ended.
    EXPECT_EQ(controller->indexOfAsset(*gallerytest::wrap("not-listed")), std::nullopt);
}

TEST_F(SPXGalleryMomentsDataControllerTest, ChangesNameSectionsAndPhotosThatMoved) {
    open();
    const auto base = delegate->changes.size();

    // A photo in an existing moment: one inserted item in that section.
    shoot("a9", "2014:06:03 10:09:00");
    settle();
    // More than one hand-over may arrive for a single write, so the test asks for at least one new
    // record and then looks at the last.
    ASSERT_GT(delegate->changes.size(), base);
    auto change = delegate->changes.back();
    ASSERT_NE(change, nullptr);
    expectListEqualsLibrary();
    EXPECT_EQ(counts(), (std::vector<std::size_t>{4, 0, 2}));

    // A photo far from every moment: one inserted section.
    const auto before = delegate->changes.size();
    shoot("b0", "2020:02:02 12:00:00");
    settle();
    ASSERT_GT(delegate->changes.size(), before);
    change = delegate->changes.back();
    ASSERT_NE(change, nullptr);
    // 2020 lies between the 2014 moment and the video's, so the new section takes index 1 and
    // pushes the empty one from 1 to 2. The index counts in the new list.
    EXPECT_EQ(change->insertedIndexSet, (std::set<std::int64_t>{1}));
    EXPECT_TRUE(change->removedIndexSet.empty());
    expectListEqualsLibrary();
    EXPECT_EQ(counts(), (std::vector<std::size_t>{4, 1, 0, 2}));

    // The last moment's photos deleted: its section leaves.
    const auto beforeDelete = delegate->changes.size();
    fs::remove(root / "c0.jpg");
    fs::remove(root / "c1.jpg");
    settle();
    ASSERT_GT(delegate->changes.size(), beforeDelete);
    expectListEqualsLibrary();
    EXPECT_EQ(counts(), (std::vector<std::size_t>{4, 1, 0}));
    // Two files are removed, and the library may report them in one change or in two. The removed
    // sections are therefore gathered over all records since the deletion, passing over null ones.
    std::set<std::int64_t> removedSections;
    for (auto n = beforeDelete; n < delegate->changes.size(); ++n)
        if (delegate->changes[n]) removedSections.insert(delegate->changes[n]->removedIndexSet.begin(),
                                                         delegate->changes[n]->removedIndexSet.end());
    // The index counts in the list before the removal: in 4, 1, 0, 2 the last moment is section 3.
    EXPECT_EQ(removedSections, (std::set<std::int64_t>{3}));
}

TEST(SPXGalleryMomentsDataController, DiffOfSectionsAndPhotos) {
    // Builds a moment from an identifier and photo identifiers, so the comparison runs on plain
    // data without a folder or a controller.
    auto moment = [](const std::string& id, std::vector<std::string> photos) {
        auto collection = std::make_shared<SPXAssetCollection>(std::make_shared<AssetCollection>(
            id, "", AssetCollectionType::Moment, kAssetCollectionSubtypeMoment, "", 0));
        SPXAssetCollection::Assets assets;
        for (const auto& p : photos) assets.push_back(gallerytest::wrap(p));
        collection->setAssets(assets);
        return collection;
    };
    // m1 loses b and gains x, m2 is replaced by m0 at the same place, and m3 stays with f named as
    // changed by the third argument.
    const SPXGalleryMomentsDataController::Moments before = {moment("m1", {"a", "b", "c"}), moment("m2", {"d"}),
                                                            moment("m3", {"e", "f"})};
    const SPXGalleryMomentsDataController::Moments after = {moment("m1", {"a", "c", "x"}), moment("m0", {"y"}),
                                                           moment("m3", {"e", "f"})};
    auto change = SPXGalleryMomentsDataController::diffMoments(before, after, {"f"});
    ASSERT_NE(change, nullptr);
    using platform::ui::IndexPath;
    // Section 1 appears in both sets without contradiction: as removed it is m2 in the old list,
    // as inserted it is m0 in the new one.
    EXPECT_EQ(change->removedIndexSet, (std::set<std::int64_t>{1}));
    EXPECT_EQ(change->insertedIndexSet, (std::set<std::int64_t>{1}));
    // b was item 1 of the old section and x is item 2 of the new one. c slides from item 2 to item
    // 1 and is not listed, because the removal of b already accounts for it.
    EXPECT_EQ(change->removedIndexPaths, (std::vector<IndexPath>{IndexPath(0, 1)}));
    EXPECT_EQ(change->insertedIndexPaths, (std::vector<IndexPath>{IndexPath(0, 2)}));
    EXPECT_EQ(change->changedIndexPaths, (std::vector<IndexPath>{IndexPath(2, 1)}));
    // Kept sections that swapped places cannot be told as a batch.
    EXPECT_EQ(SPXGalleryMomentsDataController::diffMoments(before, {before[2], before[1], before[0]}, {}), nullptr);
}

}  // namespace

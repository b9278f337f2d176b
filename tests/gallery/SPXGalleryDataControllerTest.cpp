// The album data controller on a folder library: first fetch, random sequences of files added,
// removed and rewritten (each list equal to a fresh fetch, each record naming exactly what
// moved), deferred changes, the viewer's photo and the viewer's own deletion.
#include <gtest/gtest.h>

#include <random>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAssetsDataController.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "platform/photos/Asset.h"
#include "platform/photos/AssetCollection.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::writeBytes;

// Declared ahead of its body because the delegate below calls it from inline methods, and a
// namespace-level function must be declared before such a use.
std::vector<std::string> ids(const SPXAssetCollection::Assets& assets);

// Records each hand-over with the list before and after it.
class RecordingListDelegate : public SPXGalleryBaseAssetsDataControllerDelegate {
public:
    void assetsDataControllerWillChangeAssets() override {
        ++willChange;
        // An entry is recorded just when collection is set, while changes grows on each did-change
        // call. before[n], after[n] and changes[n] therefore describe the same hand-over only if
        // collection was set before the first fetch, as open() does, and if each did-change call
        // follows one will-change call. A list not loaded yet is recorded as empty.
        if (collection) before.push_back(ids(collection->assets().value_or(SPXAssetCollection::Assets{})));
    }
    void assetsDataControllerDidChangeAssetsWithInfo(const std::shared_ptr<SPXAssetsChange>& change) override {
        changes.push_back(change);
        if (collection) after.push_back(ids(collection->assets().value_or(SPXAssetCollection::Assets{})));
    }
    std::shared_ptr<SPXAssetCollection> collection;
    std::vector<std::vector<std::string>> before, after;
    bool isAssetListAvailable() override { return available; }
    // A test sets this to false to act as a screen that is away. It is atomic so that flipping it
    // from the test body is no data race if the controller asks from another thread.
    std::atomic<bool> available{true};
    int willChange = 0;
    std::vector<std::shared_ptr<SPXAssetsChange>> changes;
};

// Keeps the order of the list and any duplicates, so comparing two results checks positions as
// well as membership.
std::vector<std::string> ids(const SPXAssetCollection::Assets& assets) {
    std::vector<std::string> out;
    for (const auto& a : assets) out.push_back(a->originalAsset()->localIdentifier());
    return out;
}

class SPXGalleryDataControllerTest : public ::testing::Test {
protected:
    // Being the first member, it is constructed before the others and before SetUp asks for the
    // default root, and it is destroyed after them.
    snapora::testing::photos::EmptyPhotoLibrary library_;

    void SetUp() override {
        // Both singletons outlive a single test, so they are reset here and again in TearDown;
        // otherwise a configuration or ticked photos left by one test would reach the next.
        SPXGalleryAssetsSelectionManager::resetForTesting();
        SPXGalleryConfigManager::resetForTesting();
        root = PhotoStore::defaultRoot();
        fs::create_directories(root / "Trips");
    }
    void TearDown() override {
        // The fixture gives up its controller first, while the singletons and the library are
        // still as the test left them.
        controller.reset();
        SPXGalleryAssetsSelectionManager::resetForTesting();
        SPXGalleryConfigManager::resetForTesting();
    }

    void addPhoto(const std::string& name, int width = 40, int height = 30) {
        writeBytes(root / "Trips" / name, makeJpeg(width, height));
    }
    // Answers null when no album has that title. freshFetch() dereferences the result, so the
    // folder has to hold a file that makes it an album before that is called.
    std::shared_ptr<AssetCollection> trips() {
        const auto albums = AssetCollection::fetchAssetCollectionsWithType_subtype_options(
            AssetCollectionType::Album, kAssetCollectionSubtypeAny, nullptr);
        for (const auto& album : *albums)
            if (album->localizedTitle() == "Trips") return album;
        return nullptr;
    }
    // The expected value for list(): it asks the library directly and goes round the controller,
    // so a stale or misordered controller list shows up as a difference.
    std::vector<std::string> freshFetch() {
        const auto options = SPXAsset::defaultFetchOptions();
        std::vector<std::string> out;
        auto result = Asset::fetchAssetsInAssetCollection_options(*trips(), &options);
        for (const auto& a : *result) out.push_back(a->localIdentifier());
        return out;
    }
    // The collection is given to the delegate and the delegate to the controller before fetch(),
    // so the very first hand-over is already recorded with its lists. It returns void because
    // ASSERT_TRUE leaves its function with a plain return.
    void open() {
        collection = std::make_shared<SPXAssetCollection>(trips());
        controller = SPXGalleryAssetsDataController::initWithAssetCollection(collection);
        delegate->collection = collection;
        controller->setDelegate(delegate);
        controller->fetch();
        ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    }
    // Lets the library notice the folder and the controller hand the change over.
    void settle() {
        PhotoStore::shared()->refresh();
        // The empty block waits its turn behind work already on the library's queue. Asking the
        // controller for idleness first could succeed too early, simply because the change had not
        // reached it yet.
        PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
        ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    }
    std::vector<std::string> list() const { return ids(collection->assets().value_or(SPXAssetCollection::Assets{})); }

    fs::path root;
    std::shared_ptr<RecordingListDelegate> delegate = std::make_shared<RecordingListDelegate>();
    std::shared_ptr<SPXAssetCollection> collection;
    std::shared_ptr<SPXGalleryAssetsDataController> controller;
};

TEST_F(SPXGalleryDataControllerTest, AnEmptyAlbumIsToldWithoutARecord) {
    writeBytes(root / "Trips" / "clip.mov", {1, 2, 3});  // a video keeps the album, shows nothing
    open();
    // An empty album still brings one hand-over, with a null record, so a delegate has to accept
    // null here.
    ASSERT_EQ(delegate->changes.size(), 1u);
    EXPECT_EQ(delegate->changes[0], nullptr);
    EXPECT_EQ(controller->numberOfSections(), 0u);
    EXPECT_FALSE(controller->isDirty());
    EXPECT_EQ(controller->assetAtIndex(0), nullptr);
}

TEST_F(SPXGalleryDataControllerTest, RandomFolderChangesKeepTheListEqualToTheLibrary) {
    for (int i = 0; i < 6; ++i) addPhoto("start" + std::to_string(i) + ".jpg");
    open();
    ASSERT_EQ(list(), freshFetch());
    ASSERT_EQ(list().size(), 6u);

    // A fixed seed and plain remainders, rather than a library distribution, give the same
    // sequence of operations on each run and platform, so a failing step can be repeated.
    std::mt19937 random(22);
    int made = 0;
    for (int step = 0; step < 12; ++step) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root / "Trips"))
            if (entry.path().extension() == ".jpg") files.push_back(entry.path());
        // directory_iterator lists files in no specified order; without the sort the same random
        // number could pick a different file on another run.
        std::sort(files.begin(), files.end());
        const auto before = list();
        const std::size_t changesBefore = delegate->changes.size();
        // Below three photos the step always adds one, so the folder never drops under two. That
        // keeps the album in existence for trips() and leaves a file to remove or rewrite.
        const int op = files.size() < 3 ? 0 : static_cast<int>(random() % 3);
        std::string rewritten;
        if (op == 0) {
            addPhoto("new" + std::to_string(made++) + ".jpg");
        } else if (op == 1) {
            fs::remove(files[random() % files.size()]);
        } else {
            const auto file = files[random() % files.size()];
            // Widths run from 50 to 61, one for each step, so the new picture differs in size from
            // the 40-pixel-wide added ones and from each earlier rewrite.
            writeBytes(file, makeJpeg(50 + step, 30));
        }
        settle();
        SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op));
        const auto after = list();
        ASSERT_EQ(after, freshFetch());
        // The folder watch may report a write in more than one change; each record must turn
        // the list it was handed over on into the list it left.
        ASSERT_GT(delegate->changes.size(), changesBefore);
        std::size_t inserted = 0, removed = 0, changed = 0;
        for (std::size_t n = changesBefore; n < delegate->changes.size(); ++n) {
            auto change = delegate->changes[n];
            // A null record has no index paths to replay, so it cannot stand for a change in this
            // test.
            ASSERT_NE(change, nullptr);
            auto applied = delegate->before[n];
            const auto& handed = delegate->after[n];
            // Removed rows count in the old list and are erased from the back, so the rows still
            // to come keep their numbers. Taking rows 1 and 3 from a b c d e drops d, then b, and
            // leaves a c e; going forwards would drop b, then e. This relies on the paths being in
            // ascending order.
            for (auto it = change->removedIndexPaths.rbegin(); it != change->removedIndexPaths.rend(); ++it)
                applied.erase(applied.begin() + it->row());
            // Inserted rows count in the new list, so they go in from the front once the removals
            // are done. Putting rows 0 and 2 into b d gives a b d, then a b c d.
            for (const auto& path : change->insertedIndexPaths)
                applied.insert(applied.begin() + path.row(), handed[static_cast<std::size_t>(path.row())]);
            // Changed paths take no part in the replay, since a rewritten photo keeps its
            // identifier and its place; they are just counted below.
            EXPECT_EQ(applied, handed);
            inserted += change->insertedIndexPaths.size();
            removed += change->removedIndexPaths.size();
            changed += change->changedIndexPaths.size();
        }
        // The step's first hand-over must start from the list seen before the file operation,
        // which shows that nothing moved unreported in between.
        EXPECT_EQ(delegate->before[changesBefore], before);
        // The sizes are cast to a signed type because a removal gives -1, which would wrap around
        // in std::size_t.
        EXPECT_EQ(static_cast<long>(after.size()) - static_cast<long>(before.size()), op == 0 ? 1 : op == 1 ? -1 : 0);
        // The totals span all records of the step, and one write may produce several, so these are
        // lower bounds; the net count above is exact.
        if (op == 0) { EXPECT_GE(inserted, 1u); }
        if (op == 1) { EXPECT_GE(removed, 1u); }
        if (op == 2) { EXPECT_GE(changed, 1u); }
    }
}

TEST_F(SPXGalleryDataControllerTest, AChangeWhileTheScreenIsAwayWaitsForTheNextFetch) {
    for (int i = 0; i < 3; ++i) addPhoto("p" + std::to_string(i) + ".jpg");
    open();
    // Turned off before the file is written, so the change already finds the list unavailable when
    // it arrives.
    delegate->available = false;
    addPhoto("late.jpg");
    settle();
    EXPECT_EQ(list().size(), 3u);
    // The list still shows three photos while the library holds four; the dirty flag is what tells
    // that a change was held back, and the fetch below clears it.
    EXPECT_TRUE(controller->isDirty());
    delegate->available = true;
    controller->fetch();
    ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    EXPECT_EQ(list(), freshFetch());
    EXPECT_EQ(list().size(), 4u);
    EXPECT_FALSE(controller->isDirty());
}

// open() is not used because the viewer's photo has to be set before fetch(). The delegate gets no
// collection here, so just its changes are filled.
TEST_F(SPXGalleryDataControllerTest, FirstFetchFindsTheViewersPhotoOnce) {
    for (int i = 0; i < 4; ++i) addPhoto("p" + std::to_string(i) + ".jpg");
    const auto fresh = freshFetch();
    collection = std::make_shared<SPXAssetCollection>(trips());
    controller = SPXGalleryAssetsDataController::initWithAssetCollection(collection);
    controller->setDelegate(delegate);
    auto shown = Asset::fetchAssetsWithLocalIdentifiers_options({fresh[2]}, nullptr)->firstObject();
    // The shown photo comes from a separate fetch and is wrapped without an album identifier, yet
    // it must be found in the album's list.
    controller->setCurrentAssetOnPhotoVC(std::make_shared<SPXAsset>(shown, std::nullopt));
    controller->fetch();
    ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    ASSERT_EQ(delegate->changes.size(), 1u);
    ASSERT_NE(delegate->changes[0], nullptr);
    EXPECT_EQ(delegate->changes[0]->newIndexOfCurrentAsset, 2u);
    // The record exists solely to carry the viewer's index; that index alone does not count as a
    // change.
    EXPECT_FALSE(delegate->changes[0]->hasChanges());
}

TEST_F(SPXGalleryDataControllerTest, AViewerDeletionRemovesThePhotoOnceAndLeavesTheSelection) {
    for (int i = 0; i < 5; ++i) addPhoto("p" + std::to_string(i) + ".jpg");
    open();
    auto config = std::make_shared<SPXGalleryConfig>();
    config->setCanMultiSelect(true);
    config->setMaxSelectCount(9);
    SPXGalleryConfigManager::sharedInstance()->setConfig(config);
    // Held before the removal, because afterwards row 2 belongs to the next photo.
    auto victim = controller->assetAtIndex(2);
    auto selection = SPXGalleryAssetsSelectionManager::sharedInstance();
    // A photo not judged yet is ticked once its decode (off the main thread) says it opens.
    bool ticked = selection->toggleSelectionOfAsset_fromPicker(victim, nullptr, [&ticked](bool taken) { ticked = taken; });
    // Runs the main loop until the callback has set ticked, for at most 60 seconds. If the toggle
    // already answered true, the condition holds at once.
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return ticked; }, 60));

    // The viewer removes it from the list, then the library reports the deletion.
    controller->setShouldNotice(false);
    controller->removeAssetAtIndex(2);
    // Switched back on before the deletion, so the setting is off just around the viewer's own
    // removal.
    controller->setShouldNotice(true);
    // The result tests false when the deletion succeeds, hence ASSERT_FALSE.
    ASSERT_FALSE(PhotoStore::shared()->deleteAssets({victim->originalAsset()->localIdentifier()}));
    PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
    ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    EXPECT_EQ(list(), freshFetch());
    // Five photos less one. If the library's report removed a row again, three would be left.
    EXPECT_EQ(list().size(), 4u);
    ASSERT_FALSE(delegate->changes.empty());
    // Either a null record or one without changes is accepted, as the photo had already left the
    // list when the library reported it.
    if (auto change = delegate->changes.back()) { EXPECT_FALSE(change->hasChanges()); }
    // The library's report takes the photo out of the selection.
    EXPECT_TRUE(selection->selectedAssets().empty());
}

}  // namespace

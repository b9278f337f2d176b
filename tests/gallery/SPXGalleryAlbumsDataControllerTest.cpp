// The albums list on a folder library: what is listed, counts, thumbnails and order, and how
// library changes rebuild or refresh it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAlbumsDataController.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/Screen.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::photos;
using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::writeBytes;

class RecordingAlbumsDelegate : public SPXGalleryAlbumsDataControllerDelegate {
public:
    void albumsDataControllerWillChangeVisibleAssetCollections() override { ++willChange; }
    void albumsDataControllerDidChangeVisibleAssetCollections() override {
        ++didChange;
        if (onDidChange) onDidChange();
    }
    bool isAlbumListOnTop() override { return onTop; }
    int willChange = 0;
    int didChange = 0;
    std::atomic<bool> onTop{true};
    std::function<void()> onDidChange;  // on the main thread, with the new list in place
};

class SPXGalleryAlbumsDataControllerTest : public ::testing::Test {
protected:
    snapora::testing::photos::EmptyPhotoLibrary library_;

    void SetUp() override { root = PhotoStore::defaultRoot(); }
    void addPhotos(const std::string& folder, int n, int first = 0) {
        for (int i = first; i < first + n; ++i)
            writeBytes(root / folder / ("p" + std::to_string(i) + ".jpg"), makeJpeg(300, 200));
    }
    void open() {
        controller = SPXGalleryAlbumsDataController::create();
        controller->setDelegate(delegate);
        controller->fetch();
        ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    }
    void settle() {
        PhotoStore::shared()->refresh();
        PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
        ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& entry : controller->visibleAssetCollections())
            out.push_back(entry->originalAssetCollection() ? entry->title() + " " + std::to_string(entry->assetsCount())
                                                           : std::string("moments"));
        return out;
    }

    fs::path root;
    std::shared_ptr<RecordingAlbumsDelegate> delegate = std::make_shared<RecordingAlbumsDelegate>();
    std::shared_ptr<SPXGalleryAlbumsDataController> controller;
};

TEST_F(SPXGalleryAlbumsDataControllerTest, AnEmptyLibraryListsTheCameraRollAlone) {
    open();
    EXPECT_EQ(rows(), (std::vector<std::string>{"moments"}));
    EXPECT_EQ(controller->numberOfAssetCollectionsArray(), 1u);
    EXPECT_EQ(controller->visibleAssetCollections()[0]->thumbnail(), nullptr);
}

TEST_F(SPXGalleryAlbumsDataControllerTest, AlbumsWithStillPhotosAreListedByCount) {
    addPhotos("Pets", 2);
    addPhotos("Trips", 4);
    addPhotos("Walks", 1);
    fs::create_directories(root / "Empty");
    writeBytes(root / "Clips" / "clip.mov", {1, 2, 3, 4});
    // Every list handed over is whole: sorted, counted and covered from the first.
    std::vector<std::vector<std::string>> handedOver;
    bool everyCovered = true;
    delegate->onDidChange = [&] {
        handedOver.push_back(rows());
        for (const auto& entry : controller->visibleAssetCollections()) everyCovered = everyCovered && entry->thumbnail();
    };
    open();
    const std::vector<std::string> expected{"moments", "Camera Roll 7", "Recently Added 7", "Trips 4", "Pets 2", "Walks 1"};
    ASSERT_FALSE(handedOver.empty());
    for (const auto& list : handedOver) EXPECT_EQ(list, expected);
    EXPECT_TRUE(everyCovered);
    EXPECT_EQ(rows(), expected);
    for (const auto& entry : controller->visibleAssetCollections()) {
        ASSERT_NE(entry->thumbnail(), nullptr) << entry->title();
        // Aspect fill of the 69-point square: the shorter side fills it.
        EXPECT_EQ(entry->thumbnail()->size().height * entry->thumbnail()->scale(),
                  SPXGalleryAlbumsDataController::kThumbnailSide * platform::ui::Screen::mainScreen()->scale());
    }
    EXPECT_EQ(controller->assetCollectionAtIndexPath({0, 6}), nullptr);
}

// Newest photos that cannot be decoded (cut short) are passed over: each album's cover, and the
// camera roll's, is its newest photo that can be shown, not the placeholder.
TEST_F(SPXGalleryAlbumsDataControllerTest, ACoverIsTheNewestPhotoThatCanBeShown) {
    addPhotos("Pets", 1);
    // Written a moment later, so that they are the newest (birth times share a tick otherwise).
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto good = makeJpeg(300, 200);
    const platform::foundation::Data cut(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    writeBytes(root / "Pets" / "z-cut.jpg", cut);
    writeBytes(root / "Pets" / "z-cut-too.jpg", cut);
    open();
    ASSERT_EQ(rows(), (std::vector<std::string>{"moments", "Camera Roll 3", "Recently Added 3", "Pets 3"}));
    for (const auto& entry : controller->visibleAssetCollections()) {
        ASSERT_NE(entry->thumbnail(), nullptr) << (entry->originalAssetCollection() ? entry->title() : "moments");
        // The readable photo: red on the left, blue on the right.
        const auto bitmap = entry->thumbnail()->CGImage();
        const std::uint32_t left = bitmap->pixelAt(bitmap->width() / 4, bitmap->height() / 2);
        EXPECT_GT((left >> 16) & 0xFF, 200u) << std::hex << left;
    }
}

TEST_F(SPXGalleryAlbumsDataControllerTest, ChangesRefreshCountsOrRebuildWhileOnTop) {
    addPhotos("Trips", 3);
    addPhotos("Pets", 1);
    open();
    const auto entries = controller->visibleAssetCollections();

    // A photo added to an album refreshes counts and thumbnails of the same entries.
    addPhotos("Pets", 3, 10);
    settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"moments", "Camera Roll 7", "Recently Added 7", "Pets 4", "Trips 3"}));
    for (const auto& entry : controller->visibleAssetCollections())
        EXPECT_NE(std::find(entries.begin(), entries.end(), entry), entries.end()) << entry->title();

    // A new album while the list is covered: only marked dirty.
    delegate->onTop = false;
    const int notices = delegate->didChange;
    addPhotos("Zoo", 1);
    settle();
    EXPECT_EQ(delegate->didChange, notices);
    EXPECT_TRUE(controller->isDirty());
    controller->fetch();
    ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    EXPECT_EQ(rows().back(), "Zoo 1");

    // On top, a new album rebuilds the list with new entries.
    delegate->onTop = true;
    const auto beforeYard = controller->visibleAssetCollections();
    addPhotos("Yard", 2);
    settle();
    const auto listed = rows();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Yard 2"), listed.end());
    EXPECT_NE(controller->visibleAssetCollections()[1], beforeYard[1]);
}

// What the screen is handed while files arrive: the album counts of every list are counts of
// still photos as they are at that moment, never the library's estimate (which counts videos),
// and once a list with covers is shown, no later list shows an entry without its cover.
TEST_F(SPXGalleryAlbumsDataControllerTest, TheListWhileFilesArriveShowsOnlyReadCountsAndCovers) {
    addPhotos("Pets", 2);
    writeBytes(root / "Pets" / "clip.mov", {1, 2, 3, 4});
    struct Row {
        std::string title;
        std::uint32_t count;
        bool covered;
    };
    std::vector<std::vector<Row>> lists;
    delegate->onDidChange = [&] {
        std::vector<Row> list;
        for (const auto& entry : controller->visibleAssetCollections())
            if (entry->originalAssetCollection())
                list.push_back({entry->title(), entry->assetsCount(), entry->thumbnail() != nullptr});
            else
                list.push_back({"moments", 0, entry->thumbnail() != nullptr});
        lists.push_back(std::move(list));
    };
    open();
    settle();
    const std::map<std::string, std::uint32_t> first{{"moments", 0}, {"Camera Roll", 2}, {"Recently Added", 2}, {"Pets", 2}};
    ASSERT_FALSE(lists.empty());
    for (const auto& list : lists)
        for (const auto& row : list) EXPECT_EQ(row.count, first.at(row.title)) << row.title << " on opening";
    const auto arrivedFrom = lists.size();

    // An album arrives whole (its folder moved into the library): three photos, large enough
    // that reading their covers takes a while, and two videos.
    const auto incoming = root / ".incoming";
    for (int i = 0; i < 3; ++i) writeBytes(incoming / ("p" + std::to_string(i) + ".jpg"), makeJpeg(2400, 1800));
    writeBytes(incoming / "a.mov", {1, 2, 3, 4});
    writeBytes(incoming / "b.mov", {5, 6, 7, 8});
    fs::rename(incoming, root / "Odd");
    PhotoStore::shared()->refresh();
    // The main loop runs freely meanwhile, as the app's does, taking each hand-over as it comes
    // while the albums queue goes on reading (waiting for the queue would hold the main thread).
    const std::vector<std::string> arrived{"moments", "Camera Roll 5", "Recently Added 5", "Odd 3", "Pets 2"};
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil([&] { return rows() == arrived; }, 10)) << rows().size();
    ASSERT_TRUE(controller->waitUntilIdleForTesting(10));
    ASSERT_EQ(rows(), arrived);
    ASSERT_GT(lists.size(), arrivedFrom) << "the new album was never handed over";
    const std::map<std::string, std::uint32_t> last{
        {"moments", 0}, {"Camera Roll", 5}, {"Recently Added", 5}, {"Odd", 3}, {"Pets", 2}};
    for (auto list = lists.begin() + static_cast<long>(arrivedFrom); list != lists.end(); ++list) {
        for (const auto& row : *list) {
            EXPECT_EQ(row.count, last.at(row.title)) << row.title << " in list " << (list - lists.begin());
            EXPECT_TRUE(row.covered) << row.title << " in list " << (list - lists.begin());
        }
    }
}

}  // namespace

// The picker's screens driven by injected touches on a folder library: the door opens the albums
// list and the grid, a tap picks, a multi-pick across two albums stops at its limit, no reload
// under a pressed thumbnail, access refused or undecided, the albums rows and the preheat band.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "platform/dispatch/RunLoop.h"

#include "platform/ui/Animation.h"

#include "gallery/SPXGalleryViewUtil.h"
#include <thread>
#include <chrono>

#include "GalleryFixtures.h"
#include "gallery/SPXGalleryAlbumCell.h"
#include "gallery/SPXGalleryAlbumMenuBar.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryAlbumsViewController.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryAssetsViewController.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryImagePickerController.h"
#include "gallery/SPXGalleryLocaleManager.h"
#include "gallery/SPXGalleryPhotoViewController.h"
#include "gallery/SPXGalleryPhotoViewDataSource.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXSlider.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/dispatch/Clock.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/ClickRow.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Transition.h"
#include "platform/ui/ViewTestSupport.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXCustomAlertView.h"
#include "support/AlertTexts.h"
#include "support/TestSupport.h"
#include "support/Waits.h"

namespace {

namespace fs = std::filesystem;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;
using snapora::testing::photos::makeJpeg;
using snapora::testing::photos::writeBytes;

class RecordingDoorDelegate : public SPXGalleryControllerDelegate {
public:
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController*, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override {
        finished.push_back(infos);
    }
    void galleryControllerDidCancel(SPXGalleryController*) override { ++cancels; }
    void imagePickerController_didFinishPickingMediaWithInfo(platform::ui::ViewController*,
                                                             const SPXImagePickerInfo& info) override {
        systemPicks.push_back(info);
    }
    std::vector<SPXImagePickerInfo> systemPicks;
    std::vector<std::vector<std::shared_ptr<SPXGalleryMediaInfo>>> finished;
    int cancels = 0;
};

// The application delegate whose window the viewer's way back slides.
class WindowOwner : public platform::ui::ApplicationDelegate {
public:
    explicit WindowOwner(std::shared_ptr<platform::ui::Window> window) : window_(std::move(window)) {}
    std::shared_ptr<platform::ui::Window> window() const override { return window_; }

private:
    std::shared_ptr<platform::ui::Window> window_;
};

class SPXGalleryScreensTest : public viewtest::UITest {
protected:
    snapora::testing::photos::EmptyPhotoLibrary library_;

    void SetUp() override {
        UITest::SetUp();
        SPXGalleryConfigManager::resetForTesting();
        SPXGalleryAssetsSelectionManager::resetForTesting();
        SPXGalleryLocaleManager::resetForTesting();
        root = std::make_shared<platform::ui::ViewController>();
        window->setRootViewController(root);
        const auto library = platform::photos::PhotoStore::defaultRoot();
        for (int i = 0; i < 6; ++i) writeBytes(library / "Trips" / ("t" + std::to_string(i) + ".jpg"), makeJpeg(300, 200));
        for (int i = 0; i < 3; ++i) writeBytes(library / "Pets" / ("p" + std::to_string(i) + ".jpg"), makeJpeg(300, 200));
        door = SPXGalleryController::initWithDelegate(delegate);
    }
    void TearDown() override {
        door.reset();
        root.reset();
        run(1);
        TapsyTracker::resetForTesting();
        SPXGalleryConfigManager::resetForTesting();
        SPXGalleryAssetsSelectionManager::resetForTesting();
        UITest::TearDown();
    }

    std::shared_ptr<SPXGalleryConfig> config(bool multi = false, std::uint32_t max = 9) {
        auto config = SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true);
        if (multi) SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(config, max);
        return config;
    }
    std::shared_ptr<SPXGalleryImagePickerController> picker() const {
        return std::dynamic_pointer_cast<SPXGalleryImagePickerController>(root->presentedViewController());
    }
    std::shared_ptr<SPXGalleryAssetsViewController> topGrid() const {
        auto p = picker();
        return p ? std::dynamic_pointer_cast<SPXGalleryAssetsViewController>(p->topViewController()) : nullptr;
    }
    // Runs the loop (advancing the clock through animations) until the top grid shows its photos.
    bool waitForGrid(std::size_t photos) {
        return platform::dispatch::RunLoop::main().runUntil(
            [&] {
                run(0.5);
                auto grid = topGrid();
                return grid && grid->collectionView() && grid->collectionView()->alpha() == 1 &&
                       grid->dataController()->numberOfAssets() == photos && !grid->collectionView()->visibleCells().empty();
            },
            snapora::testing::kHangLimit);
    }
    std::shared_ptr<SPXGalleryPhotoViewController> topViewer() const {
        auto p = picker();
        return p ? std::dynamic_pointer_cast<SPXGalleryPhotoViewController>(p->topViewController()) : nullptr;
    }
    // Runs the loop until the viewer's current page shows its photo's screen-sized image.
    bool waitForFullImage(const std::shared_ptr<SPXGalleryPhotoViewController>& viewer) {
        return platform::dispatch::RunLoop::main().runUntil(
            [&] {
                viewer->waitForPreloadQueue();
                run(0.1);
                auto page = viewer->currentPage();
                return page && page->image() && !page->isShowingThumbnail() && page->asset()->fullScreenImage() == page->image();
            },
            snapora::testing::kHangLimit);
    }
    void openViewerAt(std::size_t n) {
        ASSERT_TRUE(waitForGrid(9));
        EventInjector::tap(centerOf(visibleCell(n)), window);
        run(0.5);
        ASSERT_NE(topViewer(), nullptr);
    }
    void launch(const std::shared_ptr<SPXGalleryConfig>& c) {
        door->launchGalleryWithConfig(c);
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] {
                run(0.5);
                return picker() != nullptr;
            },
            snapora::testing::kHangLimit));
    }
    Point centerOf(const std::shared_ptr<platform::ui::View>& view) const {
        const auto bounds = view->bounds();
        return view->convertPoint_toView({bounds.size.width / 2, bounds.size.height / 2}, window.get());
    }
    // The n-th visible cell of the top grid; nullptr when there is no grid on top or no such cell.
    std::shared_ptr<SPXGalleryAssetCell> visibleCell(std::size_t n) {
        if (!topGrid()) return nullptr;
        auto cells = topGrid()->collectionView()->visibleCells();
        std::sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
            auto pa = topGrid()->collectionView()->indexPathForCell(a.get());
            auto pb = topGrid()->collectionView()->indexPathForCell(b.get());
            return pa < pb;
        });
        return n < cells.size() ? std::dynamic_pointer_cast<SPXGalleryAssetCell>(cells[n]) : nullptr;
    }
    // Opens the album with a tap on its row in the albums list. The list reads the albums from
    // the library on a queue, and a busy machine brings the rows long after the list shows; it
    // shows them twice, first in the library's order, then sorted by count with their covers,
    // each time reloading the table with a fade. A list replaced while the finger is down moves
    // the rows under it, and the tap opens the album that then lies there, or nothing: so the row
    // is tapped once the list is whole and still, and when the list was replaced during the tap
    // all the same (a library change), the album opened (if any) is left and the row tapped again.
    // A tap that opens another album, or none, on a list that stood still fails.
    void openAlbumRow(const std::string& title) {
        auto albums = std::dynamic_pointer_cast<SPXGalleryAlbumsViewController>(picker()->viewControllers().front());
        ASSERT_NE(albums, nullptr);
        const auto depth = picker()->viewControllers().size();
        const auto reloading = [&] {
            return albums->tableView()->layer()->animationForKey(SPXGalleryViewUtil::kReloadTransitionKey) != nullptr;
        };
        const auto end = std::chrono::steady_clock::now() + snapora::testing::kHangTime;
        for (;;) {
            ASSERT_TRUE(albums->dataController()->waitUntilIdleForTesting(snapora::testing::kHangLimit));
            std::shared_ptr<SPXGalleryAlbumCell> found;
            platform::dispatch::RunLoop::main().runUntil(
                [&] {
                    found = nullptr;
                    if (picker()->isInTransition() || reloading()) return false;
                    for (const auto& cell : albums->tableView()->visibleCells()) {
                        auto row = std::dynamic_pointer_cast<SPXGalleryAlbumCell>(cell);
                        if (row && row->albumTitleLabel()->text() == title) found = row;
                    }
                    return found != nullptr;
                },
                snapora::testing::kHangLimit);
            ASSERT_NE(found, nullptr) << "no row " << title;
            EventInjector::tap(centerOf(found), window);
            auto opened = picker()->viewControllers().size() > depth ? topGrid() : nullptr;
            const std::string shown = opened ? opened->dataController()->assetCollection()->title() : "nothing";
            if (shown == title) return;
            ASSERT_TRUE(reloading()) << "the tap on the row " << title << " opened " << shown << " on a list that stood still";
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the list of albums kept changing under the tap";
            if (opened) picker()->popViewControllerAnimated(false);
        }
    }

    std::shared_ptr<RecordingDoorDelegate> delegate = std::make_shared<RecordingDoorDelegate>();
    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<SPXGalleryController> door;
};

TEST_F(SPXGalleryScreensTest, DoorOpensAlbumsAndAllPhotosAndATapPicksOnePhoto) {
    door->launchGalleryWithConfig(config());
    // The grid's first photos fade in over 0.2 s.
    std::shared_ptr<platform::ui::Animation> reveal;
    platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.02);
            auto grid = topGrid();
            auto view = grid ? grid->collectionView() : nullptr;
            if (view) reveal = view->layer()->animationForKey(SPXGalleryViewUtil::kReloadTransitionKey);
            return reveal != nullptr;
        },
        snapora::testing::kHangLimit);
    ASSERT_TRUE(reveal) << "the grid showed its first photos without fading them in";
    EXPECT_NEAR(reveal->duration(), 0.2, 1e-6);
    auto p = picker();
    ASSERT_EQ(p->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<SPXGalleryAlbumsViewController>(p->viewControllers()[0]));
    ASSERT_TRUE(waitForGrid(9));
    EXPECT_TRUE(topGrid()->dataController()->isMoments());
    ASSERT_NE(topGrid()->slider(), nullptr);  // the fast-scroll slider, bound to the grid
    EXPECT_TRUE(topGrid()->slider()->isObserving());
    EXPECT_EQ(topGrid()->slider()->scrollView(), topGrid()->collectionView());
    // The first time, the grid shows its newest photos: scrolled to the bottom when taller.
    auto grid = topGrid()->collectionView();
    if (grid->contentSize().height > grid->frame().size.height) {
        EXPECT_FLOAT_EQ(grid->contentOffset().y, grid->contentSize().height - grid->frame().size.height);
    }

    auto cell = visibleCell(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->checkButton(), nullptr);  // single pick: no check boxes
    EventInjector::tap(centerOf(cell), window);
    run(0.5);
    // The tap opens the viewer on that photo: first its small image, then the screen-sized one.
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->currentAsset(), cell->asset());
    EXPECT_EQ(viewer->navigationBar()->indexLabel()->text(), "1/9");
    ASSERT_TRUE(waitForFullImage(viewer));
    EXPECT_TRUE(delegate->finished.empty());
    EventInjector::tap(centerOf(viewer->menuBar()->selectButton()), window);
    run(0.5);
    ASSERT_EQ(delegate->finished.size(), 1u);
    ASSERT_EQ(delegate->finished[0].size(), 1u);
    auto info = std::dynamic_pointer_cast<SPXGalleryMediaInfo>(delegate->finished[0][0]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->spxAsset(), cell->asset());
    EXPECT_TRUE(info->hasAsset());
    EXPECT_TRUE(SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets().empty());
    EXPECT_EQ(door->imagePickerController(), p);
}

// A changed album list on the albums screen reloads under a 0.5 s fade.
TEST_F(SPXGalleryScreensTest, AChangedAlbumListFadesIn) {
    launch(config());
    ASSERT_TRUE(waitForGrid(9));
    picker()->popViewControllerAnimated(false);
    run(0.5);
    auto albums = std::dynamic_pointer_cast<SPXGalleryAlbumsViewController>(picker()->topViewController());
    ASSERT_TRUE(albums && albums->tableView());
    run(1.0);
    auto table = albums->tableView();
    ASSERT_FALSE(table->layer()->animationForKey(SPXGalleryViewUtil::kReloadTransitionKey));
    albums->albumsDataControllerDidChangeVisibleAssetCollections();
    auto fade = table->layer()->animationForKey(SPXGalleryViewUtil::kReloadTransitionKey);
    ASSERT_TRUE(fade) << "the list changed without its fade";
    EXPECT_NEAR(fade->duration(), 0.5, 1e-6);
}

// The camera's recent-photo button: no remembered photo, the gallery opens on the newest photo
// of the library in the viewer, with the thumbnails of all photos below it.
TEST_F(SPXGalleryScreensTest, ImageEndLaunchOpensTheViewerOnTheNewestPhoto) {
    // Files written within one tick of the file system share a birth time (and then go by name):
    // the newest one is written a moment after the others.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeBytes(platform::photos::PhotoStore::defaultRoot() / "Pets" / "newest.jpg", makeJpeg(200, 300));
    door->launchGalleryWithConfig_asset_atIndex_useAlbumState_shouldShowImageEnd(config(), nullptr, -1, false, true);
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.5);
            return picker() != nullptr;
        },
        snapora::testing::kHangLimit));
    ASSERT_EQ(picker()->viewControllers().size(), 3u);
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    auto shown = viewer->currentAsset();
    ASSERT_TRUE(shown && shown->originalAsset());
    EXPECT_EQ(shown->originalAsset()->pixelWidth(), 200);
    EXPECT_EQ(shown->originalAsset()->pixelHeight(), 300);
}

// A photo whose file is cut short: its grid cell and its viewer page say that it cannot be
// opened (not a blank cell and a black page); the readable photos beside it are shown as ever,
// and Design! on it (the single pick) tells the same in an alert.
TEST_F(SPXGalleryScreensTest, APhotoThatCannotBeDecodedSaysSoInItsCellViewerPageAndPick) {
    const auto good = makeJpeg(300, 200);
    writeBytes(platform::photos::PhotoStore::defaultRoot() / "Pets" / "cut.jpg",
               platform::foundation::Data(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    launch(config());
    ASSERT_TRUE(waitForGrid(10));
    const std::string told = "This photo cannot be opened.";
    ASSERT_EQ(SPXGalleryLocaleManager::localizedStringForKey("gallery_photo_cannot_be_opened"), told);
    const auto isCut = [](const std::shared_ptr<SPXAsset>& asset) {
        return asset && asset->originalAsset() && asset->originalAsset()->record().relativePath == "Pets/cut.jpg";
    };
    std::shared_ptr<SPXGalleryAssetCell> cutCell;
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.1);
            for (std::size_t i = 0; auto cell = visibleCell(i); ++i) {
                if (isCut(cell->asset()) && cell->cannotOpenLabel() && !cell->cannotOpenLabel()->isHidden()) cutCell = cell;
            }
            return cutCell != nullptr;
        },
        10))
        << "the cut photo's cell never said it cannot be opened";
    EXPECT_EQ(cutCell->cannotOpenLabel()->text(), "Cannot be opened");
    EXPECT_EQ(cutCell->imageView()->image(), nullptr);
    for (std::size_t i = 0; auto cell = visibleCell(i); ++i) {
        if (isCut(cell->asset())) continue;
        EXPECT_TRUE(!cell->cannotOpenLabel() || cell->cannotOpenLabel()->isHidden()) << "cell " << i;
        EXPECT_NE(cell->imageView()->image(), nullptr) << "cell " << i;
    }

    EventInjector::tap(centerOf(cutCell), window);
    run(0.5);
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(isCut(viewer->currentAsset()));
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            viewer->waitForPreloadQueue();
            run(0.1);
            auto page = viewer->currentPage();
            return page && !page->errorView()->isHidden();
        },
        10))
        << "the viewer page never said the photo cannot be opened";
    EXPECT_EQ(viewer->currentPage()->errorView()->descriptionLabel()->text(), told);

    // Its pick is refused where the picker takes it: nothing goes to whoever asked, and the alert
    // says why.
    SPXCustomAlertView::hideAllCustomAlertView();
    EventInjector::tap(centerOf(viewer->menuBar()->selectButton()), window);
    run(1);
    EXPECT_TRUE(delegate->finished.empty()) << "the photo that cannot be opened was handed over";
    EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{told});
    EXPECT_EQ(topViewer(), viewer) << "the picker did not stay for another photo";
    SPXCustomAlertView::hideAllCustomAlertView();
}

// The photo stamp's picker (one photo) and the collage's (ticks) never take a photo the grid
// marks as one that cannot be opened: the alert says so, nothing is ticked or handed over, and a
// readable photo beside it is taken as before.
TEST_F(SPXGalleryScreensTest, PickersRefuseAPhotoThatCannotBeOpenedWithTheTrueReason) {
    const auto good = makeJpeg(1200, 900);
    writeBytes(platform::photos::PhotoStore::defaultRoot() / "Pets" / "cut.jpg",
               platform::foundation::Data(good.begin(), good.begin() + static_cast<long>(good.size() / 2)));
    const std::string told = "This photo cannot be opened.";
    const auto isCut = [](const std::shared_ptr<SPXAsset>& asset) {
        return asset && asset->originalAsset() && asset->originalAsset()->record().relativePath == "Pets/cut.jpg";
    };
    for (const bool collage : {false, true}) {
        SCOPED_TRACE(collage ? "collage" : "photo stamp");
        auto c = config(collage, 9);
        if (!collage) SPXGalleryHelper::setupCropToStampConfig(c);
        launch(c);
        ASSERT_TRUE(waitForGrid(10));
        std::shared_ptr<SPXGalleryAssetCell> cutCell, goodCell;
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] {
                run(0.1);
                for (std::size_t i = 0; auto cell = visibleCell(i); ++i) {
                    if (isCut(cell->asset()) && cell->cannotOpenLabel() && !cell->cannotOpenLabel()->isHidden()) cutCell = cell;
                    else if (!isCut(cell->asset())) goodCell = cell;
                }
                return cutCell && goodCell;
            },
            10));
        SPXCustomAlertView::hideAllCustomAlertView();
        const auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
        if (collage) {
            EventInjector::tap(centerOf(cutCell->checkButton()), window);
            run(1);
            EXPECT_FALSE(cutCell->checkButton()->isSelected());
            EXPECT_TRUE(manager->selectedAssets().empty());
            EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{told});
            SPXCustomAlertView::hideAllCustomAlertView();
            EventInjector::tap(centerOf(goodCell->checkButton()), window);
            run(1);
            EXPECT_TRUE(goodCell->checkButton()->isSelected());
            EXPECT_EQ(manager->selectedAssets().size(), 1u);
            EXPECT_TRUE(snapora::testing::shownAlertTexts().empty());
        } else {
            EventInjector::tap(centerOf(cutCell), window);
            run(0.5);
            ASSERT_NE(topViewer(), nullptr);
            EventInjector::tap(centerOf(topViewer()->menuBar()->selectButton()), window);
            run(1);
            EXPECT_TRUE(delegate->finished.empty()) << "the photo that cannot be opened was handed over";
            EXPECT_EQ(snapora::testing::shownAlertTexts(), std::vector<std::string>{told});
            SPXCustomAlertView::hideAllCustomAlertView();
        }
        picker()->dismissViewControllerAnimated_completion(false);
        manager->resetSelectedAssets();
        run(0.5);
    }
}

// The grid under a preview can hand over the album's photos before the viewer's view exists:
// the viewer then opens on the photo's index in them, not on the first photo.
TEST_F(SPXGalleryScreensTest, ViewerNotYetShownOpensOnTheIndexItWasMovedTo) {
    using Selected = SPXGalleryPhotoViewSelectedAssetsDataSource;
    const Selected::Assets photos{gallerytest::wrap("a"), gallerytest::wrap("b"), gallerytest::wrap("c"),
                                  gallerytest::wrap("d")};
    struct Case {
        std::size_t newIndex, opensOn;
    };
    const Case cases[] = {{3, 3}, {1, 1}, {SPXGalleryPhotoViewController::kNotFound, 0}};
    for (const auto& c : cases) {
        auto viewer = SPXGalleryPhotoViewController::initWithIndexPath_dataSource(
            platform::ui::IndexPath(0, 0), std::make_shared<SPXGalleryPhotoViewPreviewDataSource>(photos[3]));
        viewer->changeDataSource_withNewIndex(std::make_shared<Selected>(photos, Selected::Assets{}), c.newIndex);
        EXPECT_FALSE(viewer->isPreviewStatus());
        root->addChildViewController(viewer);
        root->view()->addSubview(viewer->view());
        EXPECT_EQ(viewer->currentIndex(), c.opensOn) << c.newIndex;
        EXPECT_EQ(viewer->currentAsset().get(), photos[c.opensOn].get()) << c.newIndex;
        viewer->view()->removeFromSuperview();
        viewer->removeFromParentViewController();
    }
}

TEST_F(SPXGalleryScreensTest, ViewerBackPopsOrSlidesTheWindowAwayFromItsFirstScreen) {
    platform::ui::Application::sharedApplication().setDelegate(std::make_shared<WindowOwner>(window));
    launch(config());
    openViewerAt(0);
    topViewer()->back();
    run(0.5);
    EXPECT_TRUE(topGrid()) << "over the grid: popped";
    EXPECT_EQ(window->layer()->animationForKey("slideLeft"), nullptr);

    openViewerAt(1);
    auto viewer = topViewer();
    picker()->setViewControllers_animated({viewer}, false);
    viewer->back();
    auto slide = std::dynamic_pointer_cast<platform::ui::Transition>(window->layer()->animationForKey("slideLeft"));
    ASSERT_TRUE(slide) << "the picker's first screen: the window slides";
    EXPECT_EQ(slide->subtype(), platform::ui::kTransitionFromLeft);
    run(1);
    EXPECT_EQ(picker(), nullptr) << "dismissed";
    EXPECT_TRUE(delegate->finished.empty());
    platform::ui::Application::sharedApplication().setDelegate(nullptr);
}

TEST_F(SPXGalleryScreensTest, PagingKeepsOnePageAndOnlyTheShownPhotosFullImage) {
    launch(config());
    openViewerAt(2);
    auto viewer = topViewer();
    ASSERT_TRUE(waitForFullImage(viewer));
    EXPECT_EQ(viewer->currentIndex(), 2u);
    EXPECT_EQ(viewer->navigationBar()->indexLabel()->text(), "3/9");
    EXPECT_EQ(viewer->visiblePages().size(), 1u);
    auto scroll = viewer->pagingScrollView();
    const double width = scroll->bounds().size.width;
    EXPECT_EQ(scroll->contentSize().width, 9 * width);
    auto shown = viewer->currentAsset();

    // Between two pages both are placed; at rest on the next one, the old page is reused.
    scroll->setContentOffset({static_cast<platform::graphics::CGFloat>(2.5 * width), 0});
    EXPECT_EQ(viewer->visiblePages().size(), 2u);
    auto pageOfNext = viewer->findPage(3);
    ASSERT_NE(pageOfNext, nullptr);
    scroll->setContentOffset({static_cast<platform::graphics::CGFloat>(3 * width), 0});
    EXPECT_EQ(viewer->visiblePages().size(), 1u);
    EXPECT_EQ(viewer->recycledPages().size(), 1u);
    EXPECT_EQ(viewer->currentPage(), pageOfNext);
    ASSERT_TRUE(waitForFullImage(viewer));
    EXPECT_EQ(viewer->navigationBar()->indexLabel()->text(), "4/9");
    EXPECT_EQ(shown->fullScreenImage(), nullptr);  // released once another photo is shown
    EXPECT_NE(viewer->currentAsset()->fullScreenImage(), nullptr);
    // A jump: the page left behind is recycled and a recycled one shows the new index; none is made.
    scroll->setContentOffset({static_cast<platform::graphics::CGFloat>(5 * width), 0});
    EXPECT_EQ(viewer->visiblePages().size(), 1u);
    EXPECT_EQ(viewer->recycledPages().size(), 1u);
    EXPECT_EQ(viewer->currentPage()->index(), 5u);

    // Hidden bars are only transparent: the info button still takes touches through the clear bar.
    viewer->setMenuHidden(true);
    EXPECT_EQ(viewer->menuBar()->alpha(), 0);
    auto infoPlace = centerOf(viewer->menuBar()->infoButton());
    EXPECT_EQ(viewer->menuBar()->hitTest_withEvent(viewer->menuBar()->convertPoint_fromView(infoPlace, window.get()), nullptr),
              viewer->menuBar()->infoButton());

    // Closing from index 5 of 9 remembers the viewer and the position from the end.
    viewer->close();
    run(1);
    EXPECT_EQ(SPXGalleryConfigManager::lastInfo()->state(), SPXGalleryViewStatePhotoView);
    EXPECT_EQ(SPXGalleryConfigManager::lastInfo()->assetIndex(), 3);
    EXPECT_EQ(delegate->cancels, 1);
}

// A desktop double click on the viewer's photo is its double tap: the second click reaches the
// page the first one reached, and the photo zooms in.
TEST_F(SPXGalleryScreensTest, ADoubleClickOnTheViewersPhotoZoomsIn) {
    launch(config());
    openViewerAt(2);
    auto viewer = topViewer();
    ASSERT_TRUE(waitForFullImage(viewer));
    auto page = viewer->currentPage();
    const auto before = page->zoomScale();
    const Point at = centerOf(page);
    platform::ui::ClickRow clicks;
    for (int i = 0; i < 2; ++i) {
        const double now = platform::dispatch::Clock::now();
        auto touches = EventInjector::touchDown({at}, window, now, clicks.press(at, now));
        clicks.made(touches);
        EventInjector::wait(0.05);
        EventInjector::touchUp(touches);
        EventInjector::wait(0.1);
    }
    run(0.5);
    EXPECT_GT(page->zoomScale(), before);
}

// Identifiers of a list, sorted: a wrong photo removed shows as one missing and one too many.
std::vector<std::string> sortedIdentifiers(const SPXGalleryBaseAssetsDataController& list) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < list.numberOfAssets(); ++i) ids.push_back(list.assetAtIndex(i)->originalAsset()->localIdentifier());
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> sortedIdentifiers(const platform::photos::FetchResult<platform::photos::Asset>& result) {
    std::vector<std::string> ids;
    for (const auto& photo : result) ids.push_back(photo->localIdentifier());
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(SPXGalleryScreensTest, ViewerDeletionsEndWithTheListEqualToTheLibrary) {
    using platform::photos::DeletionConfirmation;
    using platform::photos::PhotoLibrary;
    launch(config());
    ASSERT_TRUE(waitForGrid(9));
    const auto options = SPXAsset::defaultFetchOptions();
    // The library's question is answered by the policy in force; each one asked is counted.
    auto asked = std::make_shared<std::atomic<int>>(0);
    PhotoLibrary::setDeletionConfirmationHandler([asked](std::size_t, auto answer) {
        ++*asked;
        answer(PhotoLibrary::deletionConfirmation());
    });
    // Deletes the shown photo through the trash button and runs until the deletion has ended
    // (asked, and the viewer takes touches again: its answer has been handled, a confirmed
    // photo is off the list); answers the library's photos and the list's, both sorted.
    auto trash = [&] {
        auto viewer = topViewer();
        auto source = std::dynamic_pointer_cast<SPXGalleryPhotoViewAssetsDataSource>(viewer->dataSource());
        const auto list = source->dataController();
        const int askedBefore = asked->load();
        EventInjector::tap(centerOf(viewer->menuBar()->trashButton()), window);
        EXPECT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] {
                return asked->load() > askedBefore &&
                       !platform::ui::Application::sharedApplication().isIgnoringInteractionEvents();
            },
            snapora::testing::kHangLimit))
            << "the deletion did not end";
        run(1);  // the change report, which must remove nothing more
        auto album = list->assetCollection()->originalAssetCollection();
        auto library = album && !list->isMoments()
                           ? platform::photos::Asset::fetchAssetsInAssetCollection_options(*album, &options)
                           : platform::photos::Asset::fetchAssetsWithOptions(&options);
        return std::pair{sortedIdentifiers(*library), sortedIdentifiers(*list)};
    };

    PhotoLibrary::setDeletionConfirmation(DeletionConfirmation::Refuse);
    openViewerAt(3);
    {
        auto [library, shown] = trash();
        EXPECT_EQ(library.size(), 9u);  // refused: nothing changes
        EXPECT_EQ(shown, library);
    }

    // The camera roll by moments, then a plain album: two confirmed deletions each, from the
    // photo shown and then from the first one.
    PhotoLibrary::setDeletionConfirmation(DeletionConfirmation::Confirm);
    for (std::size_t expected : {8u, 7u}) {
        auto [library, shown] = trash();
        EXPECT_EQ(library.size(), expected);
        EXPECT_EQ(shown, library);
        ASSERT_NE(topViewer(), nullptr);
        topViewer()->pagingScrollView()->setContentOffset({0, 0});
        run(0.5);
    }
    picker()->popViewControllerAnimated(false);
    run(0.5);
    picker()->popViewControllerAnimated(false);
    run(0.5);
    openAlbumRow("Trips");
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.3);
            auto grid = topGrid();
            return grid && grid->dataController()->numberOfAssets() > 2 && grid->collectionView() &&
                   grid->collectionView()->alpha() == 1 && !grid->collectionView()->visibleCells().empty();
        },
        snapora::testing::kHangLimit));
    const auto inTrips = topGrid()->dataController()->numberOfAssets();
    topGrid()->collectionView_didSelectItemAtIndexPath(*topGrid()->collectionView(), platform::ui::IndexPath(0, 1));
    run(0.5);
    ASSERT_NE(topViewer(), nullptr);
    for (std::size_t round = 1; round <= 2; ++round) {
        auto [library, shown] = trash();
        EXPECT_EQ(library.size() + round, inTrips);
        EXPECT_EQ(shown, library);
        topViewer()->pagingScrollView()->setContentOffset({0, 0});
        run(0.5);
    }
    PhotoLibrary::setDeletionConfirmation(DeletionConfirmation::Confirm);
    PhotoLibrary::setDeletionConfirmationHandler(nullptr);
}

// The viewer keeps its position after a deletion; when that was the last photo no page is left
// there: the photo before it (now the last) shows with a true count, and once the album's only
// photo goes the viewer goes back to the grid. Pets' three photos, each deleted from the last.
TEST_F(SPXGalleryScreensTest, DeletingTheLastPhotoShowsThePhotoBeforeItOrLeavesWhenNoneIsLeft) {
    using platform::photos::DeletionConfirmation;
    using platform::photos::PhotoLibrary;
    PhotoLibrary::setDeletionConfirmation(DeletionConfirmation::Confirm);
    launch(config());
    ASSERT_TRUE(waitForGrid(9));
    picker()->popViewControllerAnimated(false);
    run(0.5);
    openAlbumRow("Pets");
    ASSERT_TRUE(waitForGrid(3));
    const auto list = topGrid()->dataController();
    topGrid()->collectionView_didSelectItemAtIndexPath(*topGrid()->collectionView(), platform::ui::IndexPath(0, 2));
    run(0.5);
    auto viewer = topViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->currentIndex(), 2u);
    for (std::size_t left : {2u, 1u}) {
        SCOPED_TRACE(left);
        const auto before = viewer->currentAsset();
        const auto previous = viewer->dataSource()->assetAtIndex(left - 1);
        EventInjector::tap(centerOf(viewer->menuBar()->trashButton()), window);
        ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
            [&] {
                run(0.2);
                return list->numberOfAssets() == left;
            },
            snapora::testing::kHangLimit));
        run(1);  // the library's change report
        ASSERT_EQ(topViewer(), viewer);
        EXPECT_EQ(viewer->currentIndex(), left - 1);
        const std::string count = std::to_string(left);
        EXPECT_EQ(viewer->navigationBar()->indexLabel()->text(), count + "/" + count);
        ASSERT_NE(viewer->currentAsset(), nullptr) << "no photo for Design! to take";
        EXPECT_TRUE(viewer->currentAsset()->isEqual(*previous));
        EXPECT_FALSE(viewer->currentAsset()->isEqual(*before));
        ASSERT_NE(viewer->currentPage(), nullptr) << "an empty page";
        EXPECT_TRUE(viewer->currentPage()->asset()->isEqual(*previous));
    }
    // The only photo left: the viewer goes, the album's grid (now empty) shows.
    EventInjector::tap(centerOf(viewer->menuBar()->trashButton()), window);
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.2);
            return topViewer() == nullptr;
        },
        snapora::testing::kHangLimit))
        << "the viewer stayed with no photo";
    EXPECT_EQ(list->numberOfAssets(), 0u);
    EXPECT_NE(topGrid(), nullptr);
}

TEST_F(SPXGalleryScreensTest, MultiPickAcrossTwoAlbumsStopsAtItsLimit) {
    launch(config(true, 3));
    ASSERT_TRUE(waitForGrid(9));
    auto tapCheck = [&](std::size_t n) {
        auto cell = visibleCell(n);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->checkButton(), nullptr);
        EventInjector::tap(centerOf(cell->checkButton()), window);
        run(1);  // past the rapid-check window
    };
    tapCheck(0);
    tapCheck(1);
    EXPECT_EQ(SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets().size(), 2u);

    // Back to the albums, into Pets.
    picker()->popViewControllerAnimated(false);
    run(0.5);
    openAlbumRow("Pets");
    ASSERT_TRUE(waitForGrid(3));
    EXPECT_FALSE(topGrid()->dataController()->isMoments());
    tapCheck(0);
    tapCheck(1);  // the fourth: refused
    auto selected = SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets();
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_FALSE(selected[0]->assetCollectionLocalIdentifier());
    EXPECT_TRUE(selected[2]->assetCollectionLocalIdentifier());
    ASSERT_NE(visibleCell(1), nullptr);
    EXPECT_TRUE(visibleCell(0)->checkButton()->isSelected());
    EXPECT_FALSE(visibleCell(1)->checkButton()->isSelected());

    // The albums list counts the picks per album.
    picker()->popViewControllerAnimated(false);
    run(0.5);
    auto albums = std::dynamic_pointer_cast<SPXGalleryAlbumsViewController>(picker()->topViewController());
    ASSERT_NE(albums, nullptr);
    std::map<std::string, std::string> badges;
    for (const auto& cell : albums->tableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<SPXGalleryAlbumCell>(cell);
        ASSERT_NE(row, nullptr);
        badges[row->assetsCountLabel()->text().empty() ? "roll" : row->albumTitleLabel()->text()] =
            row->checkCountView()->isHidden() ? "-" : row->checkCountView()->countLabel()->text();
    }
    EXPECT_EQ(badges["roll"], "2");
    EXPECT_EQ(badges["Pets"], "1");
    EXPECT_EQ(badges["Trips"], "-");

    // The albums list's bar shows the three picks in order; its attach button finishes the pick
    // (once the limit alert is gone).
    SPXCustomAlertView::hideAllCustomAlertView();
    run(1);
    auto bar = albums->menuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->thumbnailsView()->tiles().size(), 3u);
    ASSERT_TRUE(bar->attachButton()->isEnabled());
    EventInjector::tap(centerOf(bar->attachButton()), window);
    run(1);
    ASSERT_EQ(delegate->finished.size(), 1u);
    ASSERT_EQ(delegate->finished[0].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto info = std::dynamic_pointer_cast<SPXGalleryMediaInfo>(delegate->finished[0][i]);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->spxAsset(), selected[i]);  // in the order picked
    }
}

// After a check-box tap, a tap on another thumbnail within 0.8 s checks it; the same thumbnail
// tapped again within the window opens the viewer; any thumbnail tapped later opens the viewer.
TEST_F(SPXGalleryScreensTest, QuickThumbnailTapsAfterACheckBoxTapCheckPhotoAfterPhoto) {
    launch(config(true, 9));
    ASSERT_TRUE(waitForGrid(9));
    auto selection = SPXGalleryAssetsSelectionManager::sharedInstance();
    // The photo itself, away from its check box's enlarged touch area (top right).
    // Each tap's cell is looked up afresh: a failed check before it may have left no grid on top.
    auto photoOf = [&](std::size_t n) {
        auto cell = visibleCell(n);
        return cell->convertPoint_toView({8, cell->bounds().size.height - 8}, window.get());
    };
    ASSERT_NE(visibleCell(2), nullptr);
    EventInjector::tap(centerOf(visibleCell(0)->checkButton()), window);
    run(0.3);
    ASSERT_EQ(selection->selectedAssets().size(), 1u);
    EventInjector::tap(photoOf(1), window);
    run(0.2);
    EXPECT_EQ(selection->selectedAssets().size(), 2u) << "a quick tap on another thumbnail checks it";
    ASSERT_EQ(topViewer(), nullptr);
    ASSERT_NE(visibleCell(1), nullptr);
    EventInjector::tap(photoOf(1), window);
    run(0.5);
    EXPECT_EQ(selection->selectedAssets().size(), 2u);
    ASSERT_NE(topViewer(), nullptr) << "the same thumbnail again opens it";
    picker()->popViewControllerAnimated(false);
    run(1.5);
    // The window is long closed: a thumbnail tap opens the viewer.
    ASSERT_NE(visibleCell(2), nullptr);
    EventInjector::tap(photoOf(2), window);
    run(0.5);
    EXPECT_EQ(selection->selectedAssets().size(), 2u);
    EXPECT_NE(topViewer(), nullptr);
}

// Picked photos that leave the library leave the pick, and the grid's bar follows the change
// at once: its strip no longer shows them.
TEST_F(SPXGalleryScreensTest, PickedPhotosThatLeaveTheLibraryLeaveTheBarsStrip) {
    launch(config(true, 3));
    ASSERT_TRUE(waitForGrid(9));
    for (std::size_t n : {0u, 1u}) {
        auto cell = visibleCell(n);
        ASSERT_TRUE(cell && cell->checkButton());
        EventInjector::tap(centerOf(cell->checkButton()), window);
        run(1);  // past the rapid-check window
    }
    auto bar = topGrid()->menuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->thumbnailsView()->tiles().size(), 2u);

    // Every photo goes from the library while the grid shows.
    for (const char* album : {"Pets", "Trips"})
        for (const auto& entry : fs::directory_iterator(platform::photos::PhotoStore::defaultRoot() / album))
            if (entry.path().extension() == ".jpg") fs::remove(entry.path());
    platform::photos::PhotoStore::shared()->refresh();
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
    ASSERT_TRUE(topGrid()->dataController()->waitUntilIdleForTesting(10));
    run(0.5);
    EXPECT_TRUE(SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets().empty());
    EXPECT_TRUE(bar->thumbnailsView()->tiles().empty()) << "the bar still shows photos that left the library";
}

TEST_F(SPXGalleryScreensTest, NoReloadUnderAPressedThumbnail) {
    launch(config());
    ASSERT_TRUE(waitForGrid(9));
    auto cell = visibleCell(0);
    auto touches = EventInjector::touchDown({centerOf(cell)}, window);
    run(0.5);  // past the scroll view's content-touch delay
    EXPECT_FALSE(topGrid()->allowsReload());
    writeBytes(platform::photos::PhotoStore::defaultRoot() / "Pets" / "late.jpg", makeJpeg(300, 200));
    platform::photos::PhotoStore::shared()->refresh();
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
    ASSERT_TRUE(topGrid()->dataController()->waitUntilIdleForTesting(10));
    EXPECT_TRUE(topGrid()->isReloadReserved());
    auto shownItems = [&] {
        std::int64_t shown = 0;
        for (std::int64_t s = 0; s < topGrid()->collectionView()->numberOfSections(); ++s)
            shown += topGrid()->collectionView()->numberOfItemsInSection(s);
        return shown;
    };
    EXPECT_EQ(shownItems(), 9);  // the grid still shows the list under the finger
    EventInjector::touchCancel(touches);
    run(0.5);
    EXPECT_TRUE(topGrid()->allowsReload());
    EXPECT_FALSE(topGrid()->isReloadReserved());
    EXPECT_EQ(shownItems(), 10);
}

// A check box keeps its touch from the grid's highlight, yet a library change under a finger
// resting on it waits for the lift too: the box stays under the finger and ticks its photo.
TEST_F(SPXGalleryScreensTest, NoReloadUnderAPressedCheckBox) {
    launch(config(true, 9));
    ASSERT_TRUE(waitForGrid(9));
    auto cell = visibleCell(0);
    ASSERT_TRUE(cell && cell->checkButton() && cell->asset());
    const auto pressed = cell->asset();
    auto touches = EventInjector::touchDown({centerOf(cell->checkButton())}, window);
    run(0.5);  // past the scroll view's content-touch delay
    writeBytes(platform::photos::PhotoStore::defaultRoot() / "Pets" / "late.jpg", makeJpeg(300, 200));
    platform::photos::PhotoStore::shared()->refresh();
    platform::photos::PhotoLibrary::sharedPhotoLibrary()->queue()->sync([] {});
    ASSERT_TRUE(topGrid()->dataController()->waitUntilIdleForTesting(10));
    run(0.5);
    EXPECT_TRUE(topGrid()->isReloadReserved());
    EventInjector::touchUp(touches);
    ASSERT_TRUE(platform::dispatch::RunLoop::main().runUntil(
        [&] {
            run(0.1);
            return !topGrid()->isReloadReserved();
        },
        10));
    const auto picked = SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_TRUE(SPXAsset::same(picked[0], pressed)) << "another photo was ticked";
    EXPECT_EQ(topGrid()->dataController()->numberOfAssets(), 10u);
    std::int64_t shown = 0;
    for (std::int64_t s = 0; s < topGrid()->collectionView()->numberOfSections(); ++s)
        shown += topGrid()->collectionView()->numberOfItemsInSection(s);
    EXPECT_EQ(shown, 10);  // the change shows once the finger lifted
}

// A quick tap that stops the gliding grid ticks nothing and opens nothing, whether it lands on a
// check box or on a photo.
TEST_F(SPXGalleryScreensTest, ATapThatStopsTheGlidingGridTicksAndOpensNothing) {
    for (int i = 0; i < 40; ++i)
        writeBytes(platform::photos::PhotoStore::defaultRoot() / "Trips" / ("m" + std::to_string(i) + ".jpg"),
                   makeJpeg(300, 200));
    launch(config(true, 9));
    ASSERT_TRUE(waitForGrid(49));
    auto grid = topGrid()->collectionView();
    for (const bool onCheckBox : {true, false}) {
        SCOPED_TRACE(onCheckBox ? "on a check box" : "on a photo");
        grid->setContentOffset_animated(grid->minimumContentOffset(), false);
        run(1.5);  // past the rapid-check window
        viewtest::flick({160, 400}, {0, -20}, 8);
        run(0.1);
        ASSERT_TRUE(grid->isDecelerating());
        // A cell in the middle of the screen, where it glides now.
        auto cell = visibleCell(grid->visibleCells().size() / 2);
        ASSERT_TRUE(cell && cell->checkButton());
        EventInjector::tap(onCheckBox ? centerOf(cell->checkButton())
                                      : cell->convertPoint_toView({8, cell->bounds().size.height - 8}, window.get()),
                           window);
        run(0.5);
        EXPECT_FALSE(grid->isDecelerating());
        EXPECT_TRUE(SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets().empty());
        EXPECT_EQ(topViewer(), nullptr);
    }
}

TEST_F(SPXGalleryScreensTest, AccessRefusedOrUndecided) {
    platform::foundation::DeviceProfile profile;
    profile.photoLibraryAuthorizationStatus = 2;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    door->launchGalleryWithConfig(config());
    run(1);
    EXPECT_EQ(picker(), nullptr);
    auto system = std::dynamic_pointer_cast<platform::ui::ImagePickerController>(root->presentedViewController());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->mediaTypes(), (std::vector<std::string>{"public.image"}));
    ASSERT_FALSE(system->listedAssets().empty());
    system->pickAssetAtIndex(0);
    ASSERT_EQ(delegate->systemPicks.size(), 1u);
    EXPECT_NE(delegate->systemPicks[0].originalImage, nullptr);
    ASSERT_TRUE(delegate->systemPicks[0].referenceURL);
    EXPECT_EQ(delegate->systemPicks[0].referenceURL->rfind("assets-library://asset/asset.JPG?id=", 0), 0u);
    root->dismissViewControllerAnimated_completion(false);
    run(1);

    profile.photoLibraryAuthorizationStatus = 0;
    profile.photoLibraryAccessAnswer = 3;
    platform::foundation::DeviceProfile::overrideForTesting(profile);
    launch(config());
    EXPECT_NE(picker(), nullptr);
}

TEST_F(SPXGalleryScreensTest, CloseFromTheGridCancelsAndRemembersTheThumbnails) {
    launch(config(true));
    ASSERT_TRUE(waitForGrid(9));
    auto selection = SPXGalleryAssetsSelectionManager::sharedInstance();
    selection->toggleSelectionOfAsset_fromPicker(visibleCell(0)->asset(), nullptr);
    topGrid()->close();
    run(1);
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_TRUE(selection->selectedAssets().empty());
    EXPECT_EQ(SPXGalleryConfigManager::lastInfo()->state(), SPXGalleryViewStateThumbnails);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SPXGalleryScreensTest, AScriptedScrollStartsAndStopsCachingByTheBandRule) {
    for (int i = 0; i < 100; ++i)
        writeBytes(platform::photos::PhotoStore::defaultRoot() / "Trips" / ("more" + std::to_string(i) + ".jpg"),
                   makeJpeg(300, 200));
    launch(config());
    picker()->popViewControllerAnimated(false);
    run(0.5);
    openAlbumRow("Trips");
    ASSERT_TRUE(waitForGrid(106));
    auto grid = topGrid()->collectionView();
    const float height = grid->bounds().size.height;
    ASSERT_GT(grid->contentSize().height, 3 * height);
    auto records = [&] { return topGrid()->preheatRecords().size(); };
    // Start at the top: the first band is cached.
    grid->setContentOffset({0, 0});
    const auto atTop = records();
    // A third of the height or less: no cache calls.
    grid->setContentOffset({0, height / 3});
    EXPECT_EQ(records(), atTop);
    // More than a third: one update that starts the strip below and stops the strip above.
    grid->setContentOffset({0, height / 3 + height / 2});
    ASSERT_EQ(records(), atTop + 1);
    EXPECT_GT(topGrid()->preheatRecords().back().started, 0u);
    // A jump far away: the whole new band starts and the whole old band stops.
    grid->setContentOffset({0, grid->contentSize().height - height});
    ASSERT_EQ(records(), atTop + 2);
    EXPECT_GT(topGrid()->preheatRecords().back().started, 0u);
    EXPECT_GT(topGrid()->preheatRecords().back().stopped, 0u);
}

TEST(SPXGalleryAssetsViewController, PreheatBandFollowsOnlyMovesOverAThird) {
    using Grid = SPXGalleryAssetsViewController;
    const Rect bounds(0, 0, 320, 600);
    auto first = Grid::preheatUpdate(Rect(), bounds);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->band, Rect(0, -300, 320, 1200));

    // A move of a third or less changes nothing.
    EXPECT_FALSE(Grid::preheatUpdate(first->band, Rect(0, 200, 320, 600)));
    // Down by 300: the strip below is added, the strip above removed.
    auto down = Grid::preheatUpdate(first->band, Rect(0, 300, 320, 600));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->added, (std::vector<Rect>{Rect(0, 900, 320, 300)}));
    EXPECT_EQ(down->removed, (std::vector<Rect>{Rect(0, -300, 320, 300)}));
    // Up again: the mirror image.
    auto up = Grid::preheatUpdate(down->band, bounds);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->added, (std::vector<Rect>{Rect(0, -300, 320, 300)}));
    EXPECT_EQ(up->removed, (std::vector<Rect>{Rect(0, 900, 320, 300)}));
    // A jump of several screens: the whole new band in, the whole old band out.
    auto jump = Grid::preheatUpdate(first->band, Rect(0, 3000, 320, 600));
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->added, (std::vector<Rect>{Rect(0, 2700, 320, 1200)}));
    EXPECT_EQ(jump->removed, (std::vector<Rect>{first->band}));
}

}  // namespace

// An album whose thumbnail could not be made still shows a picture: the placeholder, never an
// empty square; the camera roll's row has no count, an album's row its count.
TEST(SPXGalleryAlbumCell, ARowWithoutAThumbnailShowsThePlaceholder) {
    auto row = SPXGalleryAlbumCell::create(platform::ui::TableViewCellStyle::Default, "album");
    auto roll = std::make_shared<SPXAssetCollection>();
    ASSERT_FALSE(roll->thumbnail());
    row->updateWithAssetCollection(roll);
    auto placeholder = row->albumImageView()->image();
    ASSERT_TRUE(placeholder);
    EXPECT_GE(placeholder->size().width, 1);
    EXPECT_TRUE(row->assetsCountLabel()->text().empty());
}

// A cover with transparent parts shows them as the album's grid does, over the grid's light grey
// (the row itself is clear over the dark list): the clear half grey, the half-transparent green
// half over grey; the picture the row shows is opaque.
TEST(SPXGalleryAlbumCell, ATransparentCoverShowsTheGridsGrey) {
    auto row = SPXGalleryAlbumCell::create(platform::ui::TableViewCellStyle::Default, "album");
    auto album = std::make_shared<SPXAssetCollection>();
    auto cover = platform::graphics::Image::imageWithData(snapora::testing::photos::makeTransparentPng(138, 138));
    ASSERT_TRUE(cover && cover->CGImage());
    ASSERT_FALSE(cover->CGImage()->isOpaque());
    album->setThumbnail(cover);
    row->updateWithAssetCollection(album);
    auto shown = row->albumImageView()->image();
    ASSERT_TRUE(shown && shown->CGImage());
    const auto& bitmap = *shown->CGImage();
    const int g = static_cast<int>(std::lround(SPXGalleryAssetCell::thumbnailBackgroundColor().red() * 255));
    const std::uint32_t clear = bitmap.pixelAt(bitmap.width() / 2, bitmap.height() / 4);
    const std::uint32_t half = bitmap.pixelAt(bitmap.width() / 2, bitmap.height() * 3 / 4);
    EXPECT_EQ(clear >> 24, 0xFFu) << "the clear part lets the list behind the row through";
    for (int shift : {16, 8, 0}) EXPECT_NEAR(int((clear >> shift) & 0xFF), g, 2) << "the clear part, bits " << shift;
    EXPECT_EQ(half >> 24, 0xFFu);
    EXPECT_NEAR(int((half >> 16) & 0xFF), g / 2, 3);
    EXPECT_NEAR(int((half >> 8) & 0xFF), 128 + g / 2, 3);
    EXPECT_NEAR(int(half & 0xFF), g / 2, 3);
}

// An album row: the skin's bullet is its accessory and the picked-count badge keeps 15 points left
// of it; a touched row takes the skin's highlight colour and lets it go; a long name shrinks to
// fit down to 0.8 of its size.
TEST(SPXGalleryAlbumCell, TheRowCarriesTheBulletHighlightsWhenTouchedAndShrinksItsName) {
    auto row = SPXGalleryAlbumCell::create(platform::ui::TableViewCellStyle::Default, "album");
    row->setFrame(Rect(0, 0, 320, SPXGalleryAlbumCell::kRowHeight));
    ASSERT_TRUE(row->bulletImageview());
    EXPECT_EQ(row->accessoryView(), row->bulletImageview());
    ASSERT_TRUE(row->bulletImageview()->image()) << "no bullet artwork";
    row->layoutIfNeeded();
    const Rect bullet = row->bulletImageview()->frame();
    EXPECT_GT(bullet.size.width, 0);
    EXPECT_LT(bullet.maxX(), 320);

    auto badge = row->checkCountView();
    badge->updateWithCheckCount(3);
    row->setNeedsLayout();
    row->layoutIfNeeded();
    const Rect placed = badge->convertRect_toView(badge->bounds(), row.get());
    EXPECT_FLOAT_EQ(placed.maxX(), bullet.origin.x - 15);

    const auto highlight = SPXSkinManager::colorOfGalleryAlbumsListCellHighlighted();
    ASSERT_TRUE(highlight);
    row->setHighlighted_animated(true, false);
    EXPECT_EQ(row->backgroundColor(), *highlight);
    row->setHighlighted_animated(false, false);
    EXPECT_EQ(row->backgroundColor(), platform::graphics::Color::clear());

    EXPECT_TRUE(row->albumTitleLabel()->adjustsFontSizeToFitWidth());
    EXPECT_FLOAT_EQ(row->albumTitleLabel()->minimumScaleFactor(), 0.8f);
}


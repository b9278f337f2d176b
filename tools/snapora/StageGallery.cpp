// Tour stage "gallery": a library of 24 drawn photos (EXIF dates over three days, GPS on five,
// albums "Trips" and "Pets") and a file named as a photo whose bytes are none, which the camera
// roll must not list, opened through the gallery door. Screenshots: the camera roll by moments,
// the album list, an album grid, the viewer on a photo with a place and its information sheet
// with the map, a multi-pick at its limit (with the limit alert; the bar's attach button then
// hands the picks over) and the photo-access guide. Figures: album counts, moments, thumbnail
// requests and the caching manager's hits during a scroll of the grid, the information sheet's
// rows, the picks handed over.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Tour.h"
#include "TourSupport.h"
#include "gallery/SPXGalleryAlbumCell.h"
#include "gallery/SPXGalleryAlbumsViewController.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryAssetInfoView.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryAssetsViewController.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryController.h"
#include "gallery/SPXGalleryHelper.h"
#include "gallery/SPXGalleryImagePickerController.h"
#include "gallery/SPXGalleryPhotoViewController.h"
#include "gallery/SPXPhotoAlbumAlertView.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/ImageMetadata.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoStore.h"
#include "platform/ui/EventInjector.h"
#include "platform/ui/Window.h"
#include "ui/SPXCustomAlertView.h"

namespace snapora::tour {

namespace fs = std::filesystem;
using platform::dispatch::ManualClock;
using platform::dispatch::RunLoop;
using platform::foundation::Dictionary;
using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::ui::EventInjector;

namespace {

// The library's photos, and a file named as a photo whose bytes are none: the library leaves it out.
constexpr std::size_t kPhotos = 24;
// Written at the library's top level, so its relative path is this bare name, which is what the
// stage later compares against to find it in the grid.
constexpr const char* kNotAPhoto = "broken.JPG";

// A drawn scene: a sky gradient and a few shapes, different for each n.
std::optional<platform::foundation::Data> scene(int n, const Dictionary& properties) {
    using namespace platform::graphics;
    // Every third scene is upright (0, 3, 6 up to 21), giving 8 portrait and 16 landscape
    // pictures, so the grids and the viewer meet both shapes.
    const int width = n % 3 == 0 ? 1200 : 1600, height = n % 3 == 0 ? 1600 : 1200;
    auto ctx = BitmapContext::create(width, height);
    if (!ctx) return std::nullopt;
    // The remainder keeps the hue within 0 to 1: for n = 5 the sky runs from 65 % 100 = 0.65 to
    // 145 % 100 = 0.45.
    auto sky = Gradient::create({Color::hsb((n * 13 % 100) / 100.0f, 0.5f, 0.9f), Color::hsb((n * 29 % 100) / 100.0f, 0.4f, 0.6f)});
    ctx->drawLinearGradient(*sky, {0, 0}, {0, static_cast<CGFloat>(height)}, 3);
    for (int i = 0; i < 8; ++i) {
        // Stepping by 37 out of 100 gives the eight ellipses of one scene eight different hues,
        // and the alpha of 0.85 lets overlaps show.
        ctx->setFillColor(Color::hsb(((n + i) * 37 % 100) / 100.0f, 0.7f, 0.85f, 0.85f));
        // The remainder keeps each ellipse's origin inside the picture; its body may run over the
        // right or bottom edge. For n = 1, i = 2 the origin is (475, 345) and the size 300 by 230.
        ctx->fillEllipseInRect(Rect(static_cast<CGFloat>((i * 211 + n * 53) % width), static_cast<CGFloat>((i * 157 + n * 31) % height),
                                    260 + 20 * i, 200 + 15 * i));
    }
    auto bitmap = ctx->makeImage();
    // A bitmap that could not be made and a failed encode both end as an empty optional, so the
    // one check below covers the two.
    auto jpeg = bitmap ? JpegCodec::encode(*bitmap, 0.85f) : std::nullopt;
    if (!jpeg) return std::nullopt;
    // The date and place go in after encoding, because the encoder is given just the pixels and
    // the quality.
    return ImageMetadata::write(*jpeg, properties);
}

// Empties the library folder and fills it afresh, so the counts the stage waits for (24 in the
// roll, 8 in Trips) hold whatever an earlier run left there. On failure it returns false with the
// reason in error, and the photos written so far stay on disk.
bool writeLibrary(const fs::path& root, std::string& error) {
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const char* days[] = {"2015:07:10", "2015:07:11", "2015:07:12"};
    // The index n alone decides date, place, folder and file name, so the library is the same on
    // each run. Changing kPhotos needs care: days has three entries for n / 8, which is enough for
    // 24 photos and no more.
    for (int n = 0; n < static_cast<int>(kPhotos); ++n) {
        char time[32];
        // Integer division groups a day's eight photos into hours 9, 12 and 15 (three, three and
        // two photos), which gives the moments something to split on. For n = 13: day index 1, 9 +
        // 5 / 3 * 3 = 12, minute 91 % 60 = 31, so "2015:07:11 12:31:00".
        std::snprintf(time, sizeof time, "%s %02d:%02d:00", days[n / 8], 9 + (n % 8) / 3 * 3, (n * 7) % 60);
        Dictionary properties{{"{Exif}", Dictionary{{"DateTimeOriginal", std::string(time)}}}};
        // This picks 0, 5, 10, 15 and 20: the first three in Tokyo, the last two in Kyoto. Photos
        // 0 and 5 fall into Trips, and the viewer step fails unless that album has a photo with a
        // place.
        if (n % 5 == 0)  // GPS on five photos: Tokyo and Kyoto
            properties["{GPS}"] = Dictionary{{"Latitude", n < 12 ? 35.68 : 35.01}, {"LatitudeRef", "N"},
                                             {"Longitude", n < 12 ? 139.76 : 135.77}, {"LongitudeRef", "E"}};
        auto data = scene(n, properties);
        if (!data) {
            error = "photo " + std::to_string(n) + " could not be made";
            return false;
        }
        // Trips gets photos 0 to 7, Pets 8 to 13, and the remaining ten lie in the root outside
        // both albums. The camera roll is expected to show the three groups together.
        const fs::path folder = n < 8 ? root / "Trips" : n < 14 ? root / "Pets" : root;
        fs::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the library gets to read it.
        std::ofstream(folder / ("IMG_" + std::to_string(1000 + n) + ".JPG"), std::ios::binary)
            .write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
    }
    std::ofstream(root / kNotAPhoto, std::ios::binary) << "not a photo";
    return true;
}

// Counts what the gallery hands over. One instance serves both doors of the stage, so the total
// runs across them: the browsing part must hand over nothing for the final figure to equal the
// multi-pick's 3.
class TourDoorDelegate : public SPXGalleryControllerDelegate {
public:
    void galleryController_didFinishPickingMediaWithInfos(
        SPXGalleryController*, const std::vector<std::shared_ptr<SPXGalleryMediaInfo>>& infos) override {
        picked += infos.size();
    }
    std::size_t picked = 0;
};

}  // namespace

// Walks one gallery session from screen to screen, each step starting from the screen the previous
// one left, so steps cannot be reordered freely. A missing screen or screenshot ends the stage at
// once with false; the two multi-pick counts are judged at the very end.
bool stageGallery(const fs::path& outDir, StageReport& report) {
    // Declared first and so destroyed last: the manual clock, starting at 5000, outlasts the
    // window, the doors and the waits below.
    ClockScope clockScope(std::make_shared<ManualClock>(5000.0));
    RunLoop& loop = RunLoop::main();
    // The shared library, store, configuration and selection are reset before the files are
    // written and the door opens, so neither photos nor picks from an earlier stage carry over
    // into the counts.
    platform::photos::PhotoLibrary::resetForTesting();
    platform::photos::PhotoStore::resetForTesting();
    SPXGalleryConfigManager::resetForTesting();
    SPXGalleryAssetsSelectionManager::resetForTesting();
    if (!writeLibrary(platform::photos::PhotoStore::defaultRoot(), report.message)) return false;

    auto window = std::make_shared<platform::ui::Window>();
    window->setBackgroundColor(Color::white(1));
    auto root = std::make_shared<platform::ui::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<TourDoorDelegate>();
    auto door = SPXGalleryController::initWithDelegate(delegate);
    const ScreenShooter shoot(outDir, report);
    // Looked up anew on each call, because the presented controller changes between the two doors.
    // It gives null when no picker is presented, which the end of the multi-pick relies on.
    auto picker = [&] { return std::dynamic_pointer_cast<SPXGalleryImagePickerController>(root->presentedViewController()); };
    // Null also while the album list or the viewer is on top, so a wait on the grid cannot succeed
    // before the navigation has reached it.
    auto grid = [&]() -> std::shared_ptr<SPXGalleryAssetsViewController> {
        auto p = picker();
        return p ? std::dynamic_pointer_cast<SPXGalleryAssetsViewController>(p->topViewController()) : nullptr;
    };
    // Waits until a grid is on top, fully faded in (alpha exactly 1) and holding exactly this many
    // photos. The count also tells the grids apart: 24 is the camera roll, 8 is Trips. Returns
    // false if that has not happened within the limit of 20.
    auto waitForGrid = [&](std::size_t photos) {
        return loop.runUntil(
            [&] {
                // The loop is turned inside the condition too, so pending loads and animations get
                // time to move on between two looks at the grid.
                loop.runFor(0.3);
                auto g = grid();
                return g && g->collectionView() && g->collectionView()->alpha() == 1 &&
                       g->dataController()->numberOfAssets() == photos;
            },
            20);
    };

    // The door opens on the albums list with the camera roll by moments on top.
    door->launchGalleryWithConfig(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true));
    // The file whose bytes are no photo is not among them.
    auto listsNotAPhoto = [&] {
        // Without a grid the count is 0 and the answer is false; the wait for the roll reports
        // that case itself.
        auto g = grid();
        const std::size_t count = g ? g->dataController()->numberOfAssets() : 0;
        for (std::size_t i = 0; i < count; ++i) {
            auto asset = g->dataController()->assetAtIndex(i);
            if (asset && asset->originalAsset() && asset->originalAsset()->record().relativePath == kNotAPhoto) return true;
        }
        return false;
    };
    const bool rollShown = waitForGrid(kPhotos);
    // Tested before the result of the wait: were the broken file listed, the roll would hold 25
    // and the wait for 24 would fail as well, hiding the real cause behind a mere count.
    if (listsNotAPhoto()) {
        report.message = std::string("the camera roll lists ") + kNotAPhoto + ", which is no photo";
        return false;
    }
    if (!rollShown) {
        auto g = grid();
        report.message = "the camera roll did not show its " + std::to_string(kPhotos) + " photos (it shows " +
                         std::to_string(g ? g->dataController()->numberOfAssets() : 0) + ")";
        return false;
    }
    loop.runFor(1.0);
    if (!shoot("gallery-moments.png")) return false;
    auto moments = grid();
    report.figures["moments"] = static_cast<std::int64_t>(moments->dataController()->numberOfSections());

    // A scroll to the top and back: thumbnails asked for and found in the cache.
    auto collection = moments->collectionView();
    // Taken after the first screen has settled, so the thumbnails needed to open the grid are
    // subtracted from the scroll's figure.
    const auto requestsBefore = moments->thumbnailRequestCount();
    EventInjector::drag(Point{160, 150}, Point{160, 500}, 0.3, window);
    loop.runFor(2.0);
    // The caching work started by the first drag is finished before the drag back, so the hits do
    // not depend on how fast the background work happens to run.
    moments->cachingImageManager()->waitUntilIdle();
    EventInjector::drag(Point{160, 500}, Point{160, 150}, 0.3, window);
    loop.runFor(2.0);
    report.figures["scrollThumbnailRequests"] = static_cast<std::int64_t>(moments->thumbnailRequestCount() - requestsBefore);
    report.figures["scrollCacheHits"] = static_cast<std::int64_t>(moments->cachingImageManager()->cacheHitCount());
    report.figures["preheatUpdates"] = static_cast<std::int64_t>(moments->preheatRecords().size());

    // Back to the album list.
    picker()->popViewControllerAnimated(true);
    loop.runFor(1.0);
    auto albums = std::dynamic_pointer_cast<SPXGalleryAlbumsViewController>(picker()->topViewController());
    // Three rows are the camera roll, Trips and Pets. The outcome is not tested here; a list
    // without Trips is caught by the check on its row below.
    loop.runUntil([&] { return albums && albums->dataController()->numberOfAssetCollectionsInSection(0) >= 3; }, 10);
    loop.runFor(1.0);
    if (!shoot("gallery-albums.png")) return false;
    platform::foundation::Array counts;
    std::shared_ptr<SPXGalleryAlbumCell> trips;
    for (const auto& cell : albums->tableView()->visibleCells()) {
        auto row = std::dynamic_pointer_cast<SPXGalleryAlbumCell>(cell);
        if (!row) continue;
        counts.emplace_back(row->albumTitleLabel()->text() + " " + row->assetsCountLabel()->text());
        if (row->albumTitleLabel()->text() == "Trips") trips = row;
    }
    report.figures["albums"] = counts;

    // An album's grid.
    if (!trips) {
        report.message = "no Trips row";
        return false;
    }
    EventInjector::tap(centreInWindow(trips), window);
    if (!waitForGrid(8)) {
        report.message = "the Trips grid did not show its 8 photos";
        return false;
    }
    loop.runFor(1.0);
    if (!shoot("gallery-album-grid.png")) return false;

    // The viewer on a photo with a place, and its information sheet with the map.
    {
        // Whichever cell comes first will do, since the search below pages through the album from
        // its start.
        auto first = std::dynamic_pointer_cast<SPXGalleryAssetCell>(grid()->collectionView()->visibleCells().front());
        EventInjector::tap(centreInWindow(first), window);
        waitFor([&] { return std::dynamic_pointer_cast<SPXGalleryPhotoViewController>(picker()->topViewController()) != nullptr; });
        loop.runFor(1.0);
        auto viewer = std::dynamic_pointer_cast<SPXGalleryPhotoViewController>(picker()->topViewController());
        if (!viewer) {
            report.message = "a tap on the Trips grid opened no viewer";
            return false;
        }
        auto located = [&] {
            auto asset = viewer->currentAsset();
            return asset && asset->originalAsset() && asset->originalAsset()->location();
        };
        const double pageWidth = viewer->pagingScrollView()->bounds().size.width;
        // Does nothing if the opened photo already has a place. Otherwise it visits the pages from
        // the first, stopping at a located one; 8 is the size of Trips. With pages 320 wide, i = 5
        // scrolls to 1600. The pause after each move lets the viewer update its current asset
        // before the next test.
        for (std::size_t i = 0; i < 8 && !located(); ++i) {
            viewer->pagingScrollView()->setContentOffset(Point{static_cast<platform::graphics::CGFloat>(pageWidth * static_cast<double>(i)), 0});
            loop.runFor(0.5);
        }
        if (!located()) {
            report.message = "no Trips photo with a place";
            return false;
        }
        // Holds the screenshot back until the full picture has replaced the thumbnail: the preload
        // queue is drained first, then the loop runs so its result can reach the page.
        loop.runUntil(
            [&] {
                viewer->waitForPreloadQueue();
                loop.runFor(0.2);
                auto page = viewer->currentPage();
                return page && page->image() && !page->isShowingThumbnail();
            },
            10);
        if (!shoot("gallery-viewer.png")) return false;
        EventInjector::tap(centreInWindow(viewer->menuBar()->infoButton()), window);
        auto sheet = viewer->infoView();
        // The sheet fills in piecemeal, so its map, a size text containing a B and a date text
        // containing a slash are awaited together. A missing sheet gives false straight away, and
        // the message below stands for any of these cases.
        const bool mapped = sheet && loop.runUntil(
                                         [&] {
                                             loop.runFor(0.2);
                                             return sheet->mapView() != nullptr &&
                                                    sheet->sizeDetailLabel()->text().find('B') != std::string::npos &&
                                                    sheet->createDetailLabel()->text().find('/') != std::string::npos;
                                         },
                                         10);
        if (!mapped) {
            report.message = "the information sheet showed no map";
            return false;
        }
        loop.runFor(1.0);
        if (!shoot("gallery-info-sheet.png")) return false;
        platform::foundation::Array rows;
        for (const auto& row : sheet->rows()) rows.emplace_back(row.title->text() + ": " + row.value->text());
        report.figures["infoSheetRows"] = rows;
        // The sheet is closed before the viewer goes back, each with time to finish, because the
        // next step needs the grid on top again.
        sheet->didSelectCloseButton();
        loop.runFor(1.0);
        viewer->back();
        loop.runFor(1.0);
    }
    grid()->close();
    loop.runFor(1.0);

    // A multi-pick of at most 3, tried with a fourth.
    door = SPXGalleryController::initWithDelegate(delegate);
    door->launchGalleryWithConfig(SPXGalleryHelper::setupCollageConfig_withMaxSelectCount(
        SPXGalleryHelper::createConfigWithParentViewController_delegate_withHiddenStatusBar(root, delegate, true), 3));
    // No album row is tapped this time: the picker has to arrive on the 8 photos of Trips by
    // itself.
    if (!waitForGrid(8)) {
        report.message = "the multi-pick grid did not open on Trips";
        return false;
    }
    loop.runFor(1.0);
    auto cells = grid()->collectionView()->visibleCells();
    // The order of visible cells is not something to rely on, so they are sorted by index path;
    // the picks are then the grid's first ones on each run.
    std::sort(cells.begin(), cells.end(), [&](const auto& a, const auto& b) {
        return grid()->collectionView()->indexPathForCell(a.get()) < grid()->collectionView()->indexPathForCell(b.get());
    });
    // Three taps fill the limit and the fourth must be refused, which brings up the alert for the
    // screenshot. The check button is the target because a tap on the cell itself opens the
    // viewer, as on the Trips grid above.
    for (std::size_t i = 0; i < 4 && i < cells.size(); ++i) {
        auto cell = std::dynamic_pointer_cast<SPXGalleryAssetCell>(cells[i]);
        if (cell && cell->checkButton()) EventInjector::tap(centreInWindow(cell->checkButton()), window);
        loop.runFor(1.0);
    }
    report.figures["multiPickSelected"] =
        static_cast<std::int64_t>(SPXGalleryAssetsSelectionManager::sharedInstance()->selectedAssets().size());
    if (!shoot("gallery-multipick-limit.png")) return false;
    // The bar's attach button finishes the pick, once the limit alert is gone.
    SPXCustomAlertView::hideAllCustomAlertView();
    loop.runFor(1.0);
    // If the bar or its button is absent the tap is skipped; the count handed over then stays 0
    // and the last check fails the stage.
    if (auto bar = grid()->menuBar(); bar && bar->attachButton()) {
        EventInjector::tap(centreInWindow(bar->attachButton()), window);
        loop.runFor(1.0);
    }
    report.figures["multiPickFinished"] = static_cast<std::int64_t>(delegate->picked);
    // A picker still presented after the attach is closed here, so it does not cover the guide
    // shown next.
    if (picker()) {
        if (auto g = grid()) g->close();
        loop.runFor(1.0);
    }

    // The photo-access guide.
    auto guide = SPXPhotoAlbumAlertView::create(window->bounds());
    window->addSubview(guide);
    guide->checkCloseImageVisibility();
    loop.runFor(0.5);
    if (!shoot("gallery-access-guide.png")) return false;
    guide->removeFromSuperview();

    window->setHidden(true);
    // Judged after the last screenshot, so a wrong count still leaves the full set of pictures and
    // figures to look at. The 3 must match the maximum passed to the collage configuration: 4
    // would mean the limit did not hold, fewer that taps did not select.
    if (report.figures["multiPickSelected"].integerValue() != 3) {
        report.message = "the multi-pick did not stop at 3";
        return false;
    }
    if (report.figures["multiPickFinished"].integerValue() != 3) {
        report.message = "the attach button did not hand over the 3 picks";
        return false;
    }
    return true;
}

}  // namespace snapora::tour

// SPXGalleryAssetsViewController: the thumbnail grid of one album (flat) or of the camera roll by
// moments (pinned dated headers), square thumbnails from one caching image manager per grid.
// - Hidden until the first list is there; then scrolled to the album's remembered offset, or to
//   the bottom (the newest photos) the first time; the offset and album are remembered when the
//   screen goes away.
// - Thumbnails half a screen above and below are kept cached: the band is recomputed only after
//   the view moved more than a third of its height (preheatUpdate).
// - No reload under a pressed thumbnail: a reload asked for meanwhile runs when it is released.
// - A change record is applied as a batch update when it has changes and its counts agree with
//   the data controller's; otherwise the grid reloads.
// - Multi-select pickers tick photos with the cells' check boxes; a thumbnail tapped within 0.8 s
//   of a check-box tap on another photo is ticked too.
// - A thumbnail tap opens the photo viewer; until the viewer lands, a single-pick picker picks the
//   tapped photo at once and a multi-select one ticks it (the viewer's log line is written).
// Main thread.
// Tests: tests/gallery/SPXGalleryScreensTest.cpp
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "gallery/SPXAssetCollection.h"
#include "gallery/SPXGalleryAssetCell.h"
#include "gallery/SPXGalleryBaseAssetsDataController.h"
#include "gallery/SPXGalleryAlbumMenuBar.h"
#include "gallery/SPXGalleryBaseViewController.h"
#include "platform/photos/CachingImageManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegateFlowLayout.h"
#include "platform/ui/CollectionViewFlowLayout.h"

class KXSlider;

class SPXGalleryAssetsViewController : public SPXGalleryBaseViewController,
                                       public SPXGalleryAssetCellDelegate,
                                       public SPXGalleryBaseAssetsDataControllerDelegate,
                                       public SPXGalleryAlbumMenuBarDelegate,
                                       public platform::ui::CollectionViewDataSource,
                                       public platform::ui::CollectionViewDelegateFlowLayout {
public:
    using Rect = platform::graphics::Rect;
    using IndexPath = platform::ui::IndexPath;

    static constexpr double kRapidCheckWindow = 0.8;
    static constexpr float kHeaderHeight = 40;
    static constexpr float kFooterHeight = 52;

    // initWithAssetCollection: an album gets the flat data controller, the camera roll the moments one.
    static std::shared_ptr<SPXGalleryAssetsViewController> initWithAssetCollection(
        std::shared_ptr<SPXAssetCollection> collection);
    explicit SPXGalleryAssetsViewController(std::shared_ptr<SPXAssetCollection> collection);
    ~SPXGalleryAssetsViewController() override;

    std::string className() const override { return "SPXGalleryAssetsViewController"; }

    static float itemSize();

    // The strips to start and stop caching when the view moved from the band `previous` to the
    // bounds given; nullopt while the move is a third of the height or less.
    struct PreheatUpdate {
        Rect band;
        std::vector<Rect> added;
        std::vector<Rect> removed;
    };
    static std::optional<PreheatUpdate> preheatUpdate(const Rect& previous, const Rect& bounds);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didMoveToParentViewController(const std::shared_ptr<platform::ui::ViewController>& parent) override;
    void didReceiveMemoryWarning() override;
    void close() override;

    // ---- Data controller ----
    void assetsDataControllerWillChangeAssets() override;
    void assetsDataControllerDidChangeAssetsWithInfo(const std::shared_ptr<SPXAssetsChange>& change) override;
    bool isAssetListAvailable() override;

    // ---- Cells ----
    void assetCellDidTapCheckButton_atIndexPath(SPXGalleryAssetCell& cell, const IndexPath& indexPath) override;

    // ---- Collection view ----
    std::optional<std::int64_t> numberOfSectionsInCollectionView(platform::ui::CollectionView& view) override;
    std::int64_t collectionView_numberOfItemsInSection(platform::ui::CollectionView& view, std::int64_t section) override;
    std::shared_ptr<platform::ui::CollectionViewCell> collectionView_cellForItemAtIndexPath(
        platform::ui::CollectionView& view, const IndexPath& indexPath) override;
    std::shared_ptr<platform::ui::CollectionReusableView> collectionView_viewForSupplementaryElementOfKind_atIndexPath(
        platform::ui::CollectionView& view, const std::string& kind, const IndexPath& indexPath) override;
    std::optional<platform::graphics::Size> collectionView_layout_referenceSizeForHeaderInSection(
        platform::ui::CollectionView& view, platform::ui::CollectionViewLayout& layout, std::int64_t section) override;
    std::optional<platform::graphics::Size> collectionView_layout_referenceSizeForFooterInSection(
        platform::ui::CollectionView& view, platform::ui::CollectionViewLayout& layout, std::int64_t section) override;
    bool collectionView_shouldHighlightItemAtIndexPath(platform::ui::CollectionView& view,
                                                       const IndexPath& indexPath) override;
    void collectionView_didUnhighlightItemAtIndexPath(platform::ui::CollectionView& view,
                                                      const IndexPath& indexPath) override;
    void collectionView_didSelectItemAtIndexPath(platform::ui::CollectionView& view, const IndexPath& indexPath) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    // The bar took a photo out of this picker's selection: the grid reloads so its box clears.
    void galleryAlbumMenuBar_didChangeAssetThumbnail(SPXGalleryAlbumMenuBar& bar,
                                                     const std::shared_ptr<SPXAsset>& asset) override;

    // ---- Accessors ----
    std::shared_ptr<SPXGalleryAlbumMenuBar> menuBar() const { return menuBar_.lock(); }
    const std::shared_ptr<SPXGalleryBaseAssetsDataController>& dataController() const { return dataController_; }
    std::shared_ptr<platform::ui::CollectionView> collectionView() const { return collectionView_.lock(); }
    // The fast-scroll slider of the grid (nil until the first appearance).
    std::shared_ptr<KXSlider> slider() const { return slider_.lock(); }
    const std::shared_ptr<platform::photos::CachingImageManager>& cachingImageManager() const { return cachingImageManager_; }
    void setIndexPathToScroll(std::optional<IndexPath> indexPath) { indexPathToScroll_ = indexPath; }
    bool allowsReload() const { return allowsReload_; }
    bool isReloadReserved() const { return reloadReserved_; }
    // Each band update: what was started and stopped (photo counts), for the figures.
    struct PreheatRecord {
        std::size_t started = 0;
        std::size_t stopped = 0;
    };
    const std::vector<PreheatRecord>& preheatRecords() const { return preheatRecords_; }
    std::size_t thumbnailRequestCount() const { return thumbnailRequests_; }

    void reloadData();
    void updateCachedAssets();
    void resetCachedAssets();

private:
    std::weak_ptr<KXSlider> slider_;
    void setupMenuBar();
    void reloadView();
    void scrollAfterFirstFetch();
    void scrollToBottom();
    void scrollToLastPosition();
    void scrollToIndexPath();
    bool isVisibleScreen() const;
    // Keeps the answer of isAssetListAvailable, which the data controller asks on its queue,
    // in step with the navigation stack (read there, written on the main thread).
    void updateListAvailability();
    bool isBatchApplicable(const SPXAssetsChange& change) const;
    // A reload waits while a thumbnail is highlighted or a finger rests anywhere on the grid (a
    // check box keeps its touch from the grid's highlight): it would hand the cells out again,
    // and the box under the finger would move away or show another photo at the lift.
    bool isReloadHeld() const;
    // Keeps the reload for later; while the grid is touched it is tried again every
    // kHeldReloadCheckInterval seconds, so it shows once the finger lifts.
    void holdReload();
    static constexpr double kHeldReloadCheckInterval = 0.1;
    void toggleCheck(SPXGalleryAssetCell* cell, const IndexPath& indexPath);

    std::shared_ptr<SPXGalleryBaseAssetsDataController> dataController_;
    std::shared_ptr<platform::photos::CachingImageManager> cachingImageManager_;
    std::weak_ptr<platform::ui::CollectionView> collectionView_;
    std::weak_ptr<SPXGalleryAlbumMenuBar> menuBar_;
    std::shared_ptr<platform::ui::CollectionViewFlowLayout> layout_;
    std::optional<IndexPath> indexPathToScroll_;
    Rect previousPreheatRect_;
    bool isFirstFetch_ = true;
    double lastSelectTime_ = 0;
    std::optional<IndexPath> lastSelectIndexPath_;
    bool allowsReload_ = true;
    bool reloadReserved_ = false;
    bool heldReloadCheckScheduled_ = false;
    std::vector<PreheatRecord> preheatRecords_;
    std::size_t thumbnailRequests_ = 0;
    // The item counts the collection view shows, per section, for checking batch updates.
    std::vector<std::int64_t> shownCounts_;
    std::atomic<bool> listAvailable_{false};
};

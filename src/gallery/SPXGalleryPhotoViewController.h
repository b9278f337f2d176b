// SPXGalleryPhotoViewController: the gallery picker's full-screen viewer. It pages through the
// photos of a data source on a horizontally paging scroll view, keeping only the pages that meet
// the visible bounds (recycled pages are reused), shows each photo's small image at once and its
// screen-sized image from a serial queue, and keeps a screen-sized image only for the photo
// shown. Its bars check, pick, delete (by the library, once), go back or close; a single tap
// fades the bars, a double tap zooms, a swipe down closes. A data source that empties pops the
// viewer, or, for a single previewed photo, shows the error state; a photo whose screen-sized
// image cannot be decoded shows it too, saying the photo cannot be opened. Main thread, except
// the screen-sized loads.
// Tests: tests/gallery/SPXGalleryPhotoViewerTest.cpp
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "gallery/SPXGalleryAssetInfoView.h"
#include "gallery/SPXGalleryBaseViewController.h"
#include "gallery/SPXGalleryPhotoBars.h"
#include "gallery/SPXGalleryPhotoScrollView.h"
#include "gallery/SPXGalleryPhotoViewDataSource.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/ui/ScrollViewDelegate.h"

class SPXGalleryPhotoViewController : public SPXGalleryBaseViewController,
                                      public SPXGalleryPhotoScrollViewDelegate,
                                      public SPXGalleryBaseInfoViewDelegate,
                                      public platform::ui::ScrollViewDelegate {
public:
    using IndexPath = platform::ui::IndexPath;
    using DataSourcePtr = std::shared_ptr<SPXGalleryPhotoViewDataSource>;
    using PagePtr = std::shared_ptr<SPXGalleryPhotoScrollView>;
    static constexpr std::size_t kNotFound = 0x7FFFFFFF;

    // initWithIndexPath:dataSource:
    static std::shared_ptr<SPXGalleryPhotoViewController> initWithIndexPath_dataSource(const IndexPath& indexPath,
                                                                                      DataSourcePtr dataSource);
    // Creates a viewer and pushes it on `from` (a navigation controller) or on its navigation controller.
    static std::shared_ptr<SPXGalleryPhotoViewController> showPhotoViewController(
        const IndexPath& indexPath, DataSourcePtr dataSource, const std::shared_ptr<platform::ui::ViewController>& from,
        bool useCheckButton = true);

    SPXGalleryPhotoViewController();
    ~SPXGalleryPhotoViewController() override;
    std::string className() const override { return "SPXGalleryPhotoViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // Pixel sizes of the two requests, from the main screen.
    static platform::graphics::Size thumbnailTargetSize();
    static platform::graphics::Size fullScreenTargetSize();

    const DataSourcePtr& dataSource() const { return dataSource_; }
    bool shouldUseCheckButton() const { return shouldUseCheckButton_; }
    void setShouldUseCheckButton(bool flag) { shouldUseCheckButton_ = flag; }
    std::size_t startIndex() const { return startIndex_; }
    void setIndexPath(const IndexPath& indexPath);

    std::size_t currentIndex() const;
    std::shared_ptr<SPXAsset> currentAsset() const;
    PagePtr currentPage() const;
    PagePtr findPage(std::size_t index) const;
    bool isPreviewStatus() const;
    const std::vector<PagePtr>& visiblePages() const { return visiblePages_; }
    const std::vector<PagePtr>& recycledPages() const { return recycledPages_; }
    const std::shared_ptr<platform::ui::ScrollView>& pagingScrollView() const { return pagingScrollView_; }
    const std::shared_ptr<SPXGalleryPhotoNavigationBar>& navigationBar() const { return navigationBar_; }
    const std::shared_ptr<SPXGalleryPhotoMenuBar>& menuBar() const { return menuBar_; }

    void changeDataSource_withNewIndex(DataSourcePtr dataSource, std::size_t index);
    void reloadAfterChangingAssets() { reloadAfterChangingAssetsWithNewIndex(kNotFound); }
    void reloadAfterChangingAssetsWithNewIndex(std::size_t index);
    void scrollToIndex(std::size_t index);
    // The bottom bar's select button shows the number of chosen photos, with its badge animation
    // or without.
    void updateCheckedBadgeCountOfMenuEndView(bool animated);
    bool isMenuHidden() const { return menuHidden_; }
    void setMenuHidden(bool hidden);
    void tilePages();

    // Bar actions.
    void back() override;
    void close() override;
    void toggleCurrentAsset();
    void didTapSelectButton();
    void didTapTrashButton();
    void didTapShareButton();
    // Opens the information panel on the shown photo (nothing while one is open).
    void didTapInfoButton();
    // The panel closed: it leaves, and the pages scroll again.
    void photoInfoViewDidClose() override;
    std::shared_ptr<SPXGalleryAssetInfoView> infoView() const { return infoView_.lock(); }
    void onSingleTapped();
    void onDoubleTapped(platform::graphics::Point pointInPagingView);

    // Page requests.
    void preloadAssets(std::size_t index) override;
    void loadFullScreenImageAtIndex(std::size_t index) override;
    void loadThumbnailImageAtIndex(std::size_t index) override;
    void cancelPreloadQueue() override;
    void cleanPreloader();
    // Blocks until the screen-sized loads queued so far have run (tests and the tour).
    void waitForPreloadQueue();

    void scrollViewDidScroll(platform::ui::ScrollView&) override;

private:
    platform::graphics::Rect currentBounds() const;
    platform::graphics::Rect frameForPageAtIndex(std::size_t index) const;
    void configurePage(const PagePtr& page, std::size_t index);
    void updateInfoButtonAtIndex(std::size_t index);
    void setupTitle();
    void setupCheckedBox();
    void setupNavigationBar();
    void setupMenuBar();
    void emptyFullScreenImageAtIndex(std::size_t index);
    void loadFullScreenImageOnBackground(const std::shared_ptr<SPXAsset>& asset, std::size_t index,
                                         std::uint64_t generation);
    void handOverFullScreenImage(const std::shared_ptr<platform::graphics::Image>& image, std::size_t index);
    // The page showing index, if any, says its photo cannot be opened.
    void handOverUnreadablePhoto(std::size_t index);
    std::weak_ptr<SPXGalleryPhotoViewController> weakSelf();

    DataSourcePtr dataSource_;
    bool shouldUseCheckButton_ = false;
    std::size_t startIndex_ = 0;
    std::vector<PagePtr> visiblePages_;
    std::vector<PagePtr> recycledPages_;
    std::set<std::size_t> preloaderIndexSet_;
    std::shared_ptr<platform::dispatch::DispatchQueue> preloadQueue_;
    // Queued loads older than the generation were cancelled.
    std::shared_ptr<std::atomic<std::uint64_t>> preloadGeneration_;
    bool menuHidden_ = false;
    std::shared_ptr<platform::ui::ScrollView> pagingScrollView_;
    std::shared_ptr<SPXGalleryPhotoNavigationBar> navigationBar_;
    std::shared_ptr<SPXGalleryPhotoMenuBar> menuBar_;
    std::weak_ptr<SPXGalleryAssetInfoView> infoView_;
};

// KXPhotoViewController: the older picker's full-screen photo viewer: the photos of a data
// source (the album, the picked items, or one previewed asset) one per page in a paging view,
// only the pages covering the visible area kept, the screen-sized images of the current photo
// and its neighbours loaded on a one-at-a-time queue; the top bar (back, "i / n" counter, check
// box or close) and the bottom bar (select/attach). Back pops or dismisses; close and a
// downward drag cancel the picker, recording where the user was.
// Pages are zoomable (KXPhotoScrollView); a photo gone from the library shows the page's error
// view. The info button slides the photo's information panel up over the viewer; the trash
// button (iOS 8 and later, single selection, browsing an album) deletes the photo through the
// newer photo framework, which asks the user first, and hands the asset back to the data source.
// The application ignores touches from the trash tap until the deletion ends, at most 5 seconds.
// Main thread, except the image loading queue.
// Tests: tests/gallery/legacy/KXScreensTest.cpp
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXEndMenuBarView.h"
#include "gallery/legacy/KXEndTopMenuBarView.h"
#include "gallery/legacy/KXPhotoScrollView.h"
#include "gallery/legacy/KXPhotoViewDataSource.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ScrollViewDelegate.h"

class KXAssetInfoView;
class KXErrorView;
namespace platform::photos {
class AssetsLibraryAsset;
}

class KXPhotoViewController : public KXBaseViewController,
                              public platform::ui::ScrollViewDelegate,
                              public KXEndTopMenuBarViewDelegate,
                              public KXEndMenuBarViewDelegate,
                              public KXPhotoScrollViewDelegate {
public:
    static constexpr std::int64_t kPartialPageCount = 1000;
    static constexpr int kBackButtonStyledTag = 997;
    static constexpr int kPageErrorViewTag = 7100;

    static std::shared_ptr<KXPhotoViewController> initWithSection_row_photoDataSource(
        std::int64_t section, std::int64_t row, std::shared_ptr<KXPhotoViewDataSource> dataSource);
    static std::shared_ptr<KXPhotoViewController> initWithALAsset(std::shared_ptr<platform::photos::AssetsLibraryAsset> asset);
    ~KXPhotoViewController() override;
    std::string className() const override { return "KXPhotoViewController"; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void updateForCurrentLanuage() override;
    // The data source reloads when the library changed under the viewer (the dirty mark).
    void reloadGalleryData() override;
    // "gallery_attach", "gallery_send", "gallery_select", "gallery_edit" or "gallery_ok", by
    // selection mode, skin and configuration.
    std::string selectButtonTitleKey() const;

    // ---- Paging ----
    std::int64_t numberOfPages();
    std::uint32_t currentIndex() const;
    // currentIndex, or n + currentIndex - 1000 while only the newest 1000 are paged.
    std::int64_t currentDisplayIndex() const;
    void scrollToIndex(std::uint32_t index);
    void setSection_assetIndex(std::int64_t section, std::int64_t row);
    void showSection_row(std::int64_t section, std::int64_t row);
    void reloadData();
    void reloadCurrentImage();
    void viewForceLoad();
    std::shared_ptr<KXAsset> getAssetByIndex(std::int64_t index) const;
    std::shared_ptr<KXAsset> currentGalleryAsset() const { return getAssetByIndex(currentIndex()); }
    std::int64_t indexBySection_row(std::int64_t section, std::int64_t row) const;
    bool getSection_row_forIndex(std::int64_t& section, std::int64_t& row, std::int64_t index) const;
    bool isPreviewStatus() const;
    // One handed-in image (a crop or a new shot) rather than photos of the library.
    bool isTempImageMode() const;
    bool isVomoAlbumTempImageForAddingPhotos() const;
    std::string titleText() const;
    // Selects the photo shown when the pick needs it and hands the selection to the delegate;
    // false when nothing was handed over.
    bool handOverSelection();

    // ---- Actions ----
    void didTapLeftButtonInMenuBar(platform::ui::Button* sender) override;
    void didTapRightButtonInMenuBar(platform::ui::Button* sender) override;
    void didSelectedSelectButton(platform::ui::Button* sender) override;
    // Send to the messenger's album: the pick is handed over as with the select button, with the
    // picker's didSelectedSendToVomoAlbum set for the host to read (cleared again when nothing
    // was handed over; the viewer then stays).
    void didSelectSendToVomoAlbumButton(platform::ui::Button* sender) override;
    // The current photo's full-resolution image (screen scale, its orientation) to the delegate.
    void didTapShareButton(platform::ui::Button* sender) override;
    // Slides the information panel in (nothing while one is open, or for a photo without data).
    void didSelectedInfoButton(platform::ui::Button* sender) override;
    // Slides the panel out and drops it.
    void didSelectedInfoViewCloseButton(platform::ui::Button* sender);
    // Deletes the current photo from the library (see the class comment).
    void didSelectedTrashButton(platform::ui::Button* sender) override;
    // Edit and rotate (edit-mode bars): the picker has no editor of its own, so both do nothing.
    void didSelectedEditButton(platform::ui::Button*) override {}
    void didSelectedRotateButton(platform::ui::Button*) override {}
    // The information button floating above an edit-mode bar (nullptr otherwise).
    const std::shared_ptr<platform::ui::Button>& floatingInfoButton() const { return floatingInfoButton_; }
    // The edited copy of asset kept by the library's edit store, nullptr without a readable one.
    std::shared_ptr<platform::graphics::Image> editedImageWithGalleryAsset(const KXAsset& asset) const;
    // The current photo has data to describe (its file size is not 0).
    bool hasInfo() const;
    // The photo has data to describe, after one more look-up when its size reads 0.
    bool hasInfo(const std::shared_ptr<KXAsset>& asset) const;
    // The info buttons are enabled (alpha 1) for a photo with data, dimmed (0.5) otherwise.
    void updateInfoButtonForAsset(const std::shared_ptr<KXAsset>& asset);
    void setupInfoView();
    // Asks an open panel to lay itself out again.
    void updateTitlePositionWithStatusBarHeight();
    const std::shared_ptr<KXAssetInfoView>& infoView() const { return infoView_; }
    void handleCloseAction();
    // A single tap shows or hides the bars (a double tap zooms instead); the downward swipe closes.
    void onSingleTapped();
    void handleSwipeBottom();
    // The top bar, the bottom bar and the floating info button fade out (hidden) or in.
    void setMenuHidden(bool hidden);
    bool menuHidden() const { return menuHidden_; }
    // Releases the screen-sized images of every page visited but the current one.
    void cleanPreloader();
    // Turning keeps the page shown: its index and the fraction scrolled into it are taken before
    // the turn and applied to the new page width; pages are not re-tiled while turning.
    void willRotateToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;
    void willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation from) override;
    std::int32_t firstVisiblePageIndexBeforeRotation() const { return firstVisiblePageIndexBeforeRotation_; }
    float percentScrolledIntoFirstVisiblePage() const { return percentScrolledIntoFirstVisiblePage_; }
    void scrollViewWillBeginDragging(platform::ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    std::shared_ptr<KXPhotoViewDataSource> photoDataSource() const { return photoDataSource_; }
    void setPhotoDataSource(std::shared_ptr<KXPhotoViewDataSource> dataSource) { photoDataSource_ = std::move(dataSource); }
    std::uint32_t startIndex() const { return startIndex_; }
    void setStartIndex(std::uint32_t index) { startIndex_ = index; }
    std::uint32_t alAssetsGroupType() const { return alAssetsGroupType_; }
    void setAlAssetsGroupType(std::uint32_t type) { alAssetsGroupType_ = type; }
    const std::shared_ptr<platform::ui::ScrollView>& pagingScrollView() const { return pagingScrollView_; }
    const std::shared_ptr<KXEndTopMenuBarView>& topMenuBarView() const { return topMenuBarView_; }
    const std::shared_ptr<KXEndMenuBarView>& bottomMenuBarView() const { return bottomMenuBarView_; }
    // The page showing index, nullptr when that page is not on screen.
    std::shared_ptr<KXPhotoScrollView> pageForIndex(std::int64_t index) const;
    bool isClosing() const { return isClosing_; }
    // The error view a page shows in place of its photo (nullptr when it shows its photo).
    std::shared_ptr<KXErrorView> errorViewOfPage(std::int64_t index) const;

private:
    platform::graphics::Rect frameForPageAtIndex(std::int64_t index) const;
    void tilePages();
    void configurePage(const std::shared_ptr<KXPhotoScrollView>& page, std::int64_t index);
    // The page index and the fraction scrolled into it, for pages width wide.
    void recordPagePosition(float width);
    // Content size, page frames and zoom for the current bounds, at the recorded position.
    void layOutPagesAtRecordedPosition();
    // Pages laid out for other bounds (a screen made upright and shown turned) are laid out again.
    void fitPagesToBoundsIfNeeded();

public:
    // ---- What the pages ask ----
    void preloadAssets(std::uint32_t index) override;
    void loadFullScreenImageAtIndex(std::uint32_t index) override;
    void cancelPreloadQueue() override;
    void startLoadingIndicator(std::uint32_t index) override;
    void stopLoadingIndicator(std::uint32_t index) override;

private:
    void emptyFullScreenImageAtIndex(std::int64_t index);
    void setupTitle();
    void setupCheckedBox();
    void showErrorOnPage(const std::shared_ptr<KXPhotoScrollView>& page);
    // Touch handling of the whole application, suspended for the deletion; the guard ends it
    // after 5 seconds on the clock should the deletion never answer.
    void beginIgnoringTouchesForDeletion();
    void endIgnoringTouchesForDeletion();
    void deleteCurrentAsset(const std::shared_ptr<KXAsset>& asset);

    std::shared_ptr<KXPhotoViewDataSource> photoDataSource_;
    std::shared_ptr<platform::ui::ScrollView> pagingScrollView_;
    std::map<std::int64_t, std::shared_ptr<KXPhotoScrollView>> visiblePages_;
    std::vector<std::shared_ptr<KXPhotoScrollView>> recycledPages_;
    std::set<std::int64_t> preloaderIndexSet_;
    std::shared_ptr<KXEndTopMenuBarView> topMenuBarView_;
    std::shared_ptr<KXEndMenuBarView> bottomMenuBarView_;
    std::uint32_t startIndex_ = 0;
    std::uint32_t alAssetsGroupType_ = 0;
    bool isClosing_ = false;
    bool menuHidden_ = false;
    bool closeRequested_ = false;
    platform::graphics::Point downGestureStartPoint_{0, 0};
    float downGestureminX_ = 0;
    float downGesturemaxX_ = 0;
    std::shared_ptr<KXAssetInfoView> infoView_;
    std::shared_ptr<platform::ui::Button> floatingInfoButton_;
    std::int32_t firstVisiblePageIndexBeforeRotation_ = 0;
    float percentScrolledIntoFirstVisiblePage_ = 0;
    bool shouldTilePages_ = true;
    std::int64_t infoButtonIndex_ = -1;  // the page the info buttons were last set for
    bool ignoringTouches_ = false;
    std::shared_ptr<platform::dispatch::OperationQueue> preloadQueue_;
    platform::foundation::ObserverToken statusBarObserver_;
};

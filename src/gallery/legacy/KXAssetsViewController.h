// KXAssetsViewController: the older picker's thumbnails of one album (photos, or movies for a
// video picker) as rows under day headings with a counts footer. It loads the album through the
// library (a result that comes while a finger is on the rows is shown once it lifts), remembers
// its scroll position per album (or process-wide in a camera gallery), sets KXLastGroupURL when
// it leaves an album other than the camera roll, and turns thumbnail taps
// into the photo viewer (pushed or presented by the configuration's imageEndPresentStyle) or an
// immediate pick (style 3), and check-box taps into ticks within the limit. It is also the
// viewer's data source.
// Main thread.
// Tests: tests/gallery/legacy/KXThumbnailsTest.cpp
// Left out: the photo-stamp menu bar's History button answer, which does nothing (no such bar
// is shown over this screen).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "gallery/legacy/KXAssetsCell.h"
#include "gallery/legacy/KXAssetsLibrary.h"
#include "gallery/legacy/KXMenuBarView.h"
#include "gallery/legacy/KXInstantViewController.h"
#include "gallery/legacy/KXPhotoViewDataSource.h"
#include "gallery/legacy/KXThumbnailsViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/URL.h"

class KXAssetGroup;
class KXAssetSections;
class KXAssetsViewControllerDelegate;
class KXPhotoViewController;

class KXAssetsViewController : public KXThumbnailsViewController,
                               public KXAssetSectionsDelegate,
                               public KXAssetsCellDelegate,
                               public KXPhotoViewDataSource,
                               public KXInstantViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "AssetCell";
    static constexpr float kHeaderHeight = 36;

    static std::shared_ptr<KXAssetsViewController> initWithAssetGroup_assetsLibrary(
        std::shared_ptr<KXAssetGroup> group, const std::shared_ptr<KXAssetsLibrary>& library);
    std::string className() const override { return "KXAssetsViewController"; }
    void scrollViewDidScroll(platform::ui::ScrollView& scrollView) override;

    void loadAllAssets();
    void kxAssetsLibraryDidGetAssetSections(const std::shared_ptr<KXAssetSections>& sections) override;
    void refreshDataAnimated(bool animated) override;
    void reloadGalleryData() override;
    // The library changed: reload now, or when the screen shows again (see the flags of the
    // configuration); nothing while the viewer deletes a photo.
    void updateLastPhotoThumbnail();
    void updateForCurrentLanuage() override;
    void setupSortOptionTitleView();
    // Shrinks the title's and the bar buttons' fonts in turn (at most 20 steps) until the title
    // fits between the bar buttons, each kept 30 points clear.
    void fitNavigationButton();
    // The grouping menu under the title: opened and closed by the title button.
    void didTapShowSortOptionButton(platform::ui::Button& button);
    void setupSortOptionView();
    void cleanUpShowSortOptionButton();
    std::shared_ptr<platform::ui::View> sortOptionView() const { return sortOptionView_.lock(); }
    // Switches between day sections (tag 2) and one run (tag 1) and saves the choice.
    void didTapSortOptionButton(int tag);

    // The bottom bar: the count of the selection given to it (it places itself and the table).
    std::shared_ptr<KXMenuBarView> updateCheckedBadgeCountOfMenuBar(bool animated);
    void repositionMenuBar();
    std::shared_ptr<KXMenuBarView> bottomMenuBarView() const { return bottomMenuBarView_.lock(); }

    void updateScrollPosition();
    void scrollToLastPosition();
    void scrollToBottomPosition();

    std::optional<std::string> tapsyAreaId() const override;
    void cancel() override;
    void back() override;
    void viewDidLoad() override;
    // The sort title button fits its title again at the new orientation's size.
    void willAnimateRotationToInterfaceOrientation_duration(platform::ui::InterfaceOrientation to, double duration) override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // ---- Thumbnail taps ----
    void didAssetSelected(platform::ui::Button& button) override;
    void didAssetCheckBoxSelected(platform::ui::Button& checkButton) override;
    std::shared_ptr<KXAssetsLibrary> assetsLibraryForCell() const override;
    double maxVideoDurationForCell() const override;
    void resetSelectedAssets();
    // Opens the movie player on a movie of the album.
    void playVideo(const std::shared_ptr<KXAsset>& asset) override;
    // Unticks a picked item from outside the thumbnails (the collage strip's remove button): the
    // visible thumbnail with its URL has its check box tapped; without one the library drops the
    // item directly.
    void didAssetButtonSelectedWithAsset(const std::shared_ptr<KXAsset>& asset);
    bool showPhotoViewControllerWithSection_row_animated(std::int64_t section, std::int64_t row, bool animated);
    void showPhotoViewControllerForAssetURL(const platform::foundation::URL& url);
    std::shared_ptr<KXPhotoViewController> photoViewController() const;

    // ---- Photo viewer data source ----
    std::int64_t numberOfAssetSections() override;
    std::int64_t numberOfAssetsAtSection(std::int64_t section) override;
    std::shared_ptr<KXAsset> assetWithSection_row(std::int64_t section, std::int64_t row) override;
    std::int64_t numberOfAssets() override;
    bool isAssetsFullyLoaded() override { return isAssetsFullyLoaded_; }
    std::shared_ptr<KXAssetGroup> assetGroup() override { return group_; }
    std::optional<std::string> groupName() override { return title(); }
    // The viewer deleted this asset: its page fades and shrinks away (0.3 s), the asset leaves
    // the sections and the table, the viewer moves to the photo that takes its place (or goes
    // when the album is empty) and the page fades back (0.4 s); touches are ignored meanwhile,
    // and library-change updates come back 3 seconds after.
    void removeAsset(const std::shared_ptr<KXAsset>& asset) override;

    // ---- Table ----
    std::optional<std::int64_t> numberOfSectionsInTableView(platform::ui::TableView& tableView) override;
    std::int64_t tableView_numberOfRowsInSection(platform::ui::TableView& tableView, std::int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> tableView_cellForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForRowAtIndexPath(
        platform::ui::TableView& tableView, const platform::ui::IndexPath& indexPath) override;
    std::optional<platform::graphics::CGFloat> tableView_heightForHeaderInSection(platform::ui::TableView& tableView,
                                                                                  std::int64_t section) override;
    std::shared_ptr<platform::ui::View> tableView_viewForHeaderInSection(platform::ui::TableView& tableView,
                                                                         std::int64_t section) override;
    std::int64_t numberOfThumbnailsInSection(std::int64_t section) const override;
    void updateTableFooterViewFrame() override;

    const std::shared_ptr<KXAssetGroup>& group() const { return group_; }
    void setGroup(std::shared_ptr<KXAssetGroup> group) { group_ = std::move(group); }
    const std::shared_ptr<KXAssetSections>& assetSections() const { return assetSections_; }
    const std::optional<platform::foundation::URL>& lastPhotoEndAssetURL() const { return lastPhotoEndAssetURL_; }
    void setLastPhotoEndAssetURL(std::optional<platform::foundation::URL> url) { lastPhotoEndAssetURL_ = std::move(url); }
    void setDelegate(std::weak_ptr<KXAssetsViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    std::shared_ptr<KXAsset> assetForTag(std::int64_t tag) const;
    // Keeps a load result until no finger is on the table (looked for every
    // kHeldSectionsCheckInterval seconds), then shows it; a newer result replaces a held one.
    void holdSectionsWhileTouched(const std::shared_ptr<KXAssetSections>& sections);
    static constexpr double kHeldSectionsCheckInterval = 0.1;

    std::shared_ptr<KXAssetGroup> group_;
    std::weak_ptr<KXAssetsLibrary> library_;
    std::shared_ptr<KXAssetSections> assetSections_;
    std::shared_ptr<KXAssetSections> heldSections_;
    bool heldSectionsCheckScheduled_ = false;
    std::optional<platform::foundation::URL> lastPhotoEndAssetURL_;
    bool isAssetsFullyLoaded_ = false;
    std::weak_ptr<KXAssetsViewControllerDelegate> delegate_;
    std::weak_ptr<platform::ui::View> sortOptionView_;
    std::weak_ptr<KXMenuBarView> bottomMenuBarView_;
    platform::foundation::ObserverToken changeToken_;
};

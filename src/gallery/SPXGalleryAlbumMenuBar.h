// SPXGalleryAlbumMenuBar: the bottom bar of the albums list and of the thumbnail grid. Style 0
// (98 points, a multi-pick): the strip of picked photos (the collage's earlier photos first, then
// this picker's selection in order) with remove buttons, the guide text and the attach button that
// finishes the pick; the button is enabled while anything is picked, or always when the collage
// arrived with photos (applying it empty removes them). Style 1 (53 points, crop to stamp): a
// button to the user's photo-stamp history (opened only from a picker whose parent is the editor
// or the camera; enabled again after that screen closes only while the history holds a stamp).
// Main thread.
// Tests: tests/gallery/SPXGalleryBadgesAndMenuBarTest.cpp
#pragma once

#include <cstdint>
#include <memory>

#include "gallery/SPXAsset.h"
#include "gallery/SPXMenuBarThumbnailsView.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/View.h"
#include "ui/SPXPostStampHistoryTableViewControllerDelegate.h"

class SPXGalleryAlbumMenuBar;

enum SPXGalleryAlbumMenuBarStyle : unsigned {
    SPXGalleryAlbumMenuBarStyleAttach = 0,
    SPXGalleryAlbumMenuBarStyleHistory = 1,
};

class SPXGalleryAlbumMenuBarDelegate {
public:
    virtual ~SPXGalleryAlbumMenuBarDelegate() = default;
    // The bar deselected one of this picker's photos (a remove button of its strip).
    virtual void galleryAlbumMenuBar_didChangeAssetThumbnail(SPXGalleryAlbumMenuBar& bar,
                                                             const std::shared_ptr<SPXAsset>& asset) = 0;
};

class SPXGalleryAlbumMenuBar : public platform::ui::View,
                               public SPXMenuBarThumbnailsViewDelegate,
                               public SPXPostStampHistoryTableViewControllerDelegate {
public:
    static constexpr double kAttachHeight = 98;
    static constexpr double kHistoryHeight = 53;

    // initWithFrame:menuBarStyle: (the frame's height becomes the style's).
    static std::shared_ptr<SPXGalleryAlbumMenuBar> create(const platform::graphics::Rect& frame, unsigned style);
    SPXGalleryAlbumMenuBar(const platform::graphics::Rect& frame, unsigned style);
    std::string className() const override { return "SPXGalleryAlbumMenuBar"; }

    // After a selection change (asset: the photo just toggled; nullptr for a plain refresh).
    void updateBadgeWithToggledAsset_animated(const std::shared_ptr<SPXAsset>& asset, bool animated);
    void updateAttachButtonWithPreSelectedCount_selectedCount(std::int64_t preSelected, std::int64_t selected);
    void didTapAttachButton();
    void didTapHistoryButton();
    // The history screen closed: the button is enabled only while the photo-stamp history holds a stamp.
    void postStampHistoryTableViewControllerDidDismissViewController() override;
    void updateHistoryButtonEnabled();

    void menuBarThumbnailsView_didSelectRemoveButtonAtIndex(SPXMenuBarThumbnailsView& view, std::int32_t index) override;
    void menuBarThumbnailsView_didSelectImageButtonAtIndex(SPXMenuBarThumbnailsView& view, std::int32_t index) override;

    void setDelegate(std::weak_ptr<SPXGalleryAlbumMenuBarDelegate> delegate) { delegate_ = std::move(delegate); }
    // The picker (navigation controller) the bar belongs to.
    void setGalleryImagePickerController(std::weak_ptr<platform::ui::NavigationController> picker) { picker_ = std::move(picker); }
    std::shared_ptr<platform::ui::NavigationController> galleryImagePickerController() const { return picker_.lock(); }
    unsigned menuBarStyle() const { return style_; }
    double menuBarHeight() const { return height_; }
    std::shared_ptr<platform::ui::Button> attachButton() const { return attachButton_.lock(); }
    const std::shared_ptr<platform::ui::Button>& historyButton() const { return historyButton_; }
    std::shared_ptr<SPXMenuBarThumbnailsView> thumbnailsView() const { return thumbnailsView_.lock(); }
    std::int64_t initSelectedAssetCount() const { return initSelectedAssetCount_; }

private:
    void commonInit();
    void refreshAfterRemoval();

    std::weak_ptr<SPXGalleryAlbumMenuBarDelegate> delegate_;
    unsigned style_;
    double height_;
    std::weak_ptr<platform::ui::Button> attachButton_;
    std::shared_ptr<platform::ui::Button> historyButton_;
    std::weak_ptr<SPXMenuBarThumbnailsView> thumbnailsView_;
    std::weak_ptr<platform::ui::NavigationController> picker_;
    std::int64_t initSelectedAssetCount_ = 0;
};

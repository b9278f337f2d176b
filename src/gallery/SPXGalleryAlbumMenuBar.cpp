/*
 * Runs the picker's bar, which shows the picked photos with an apply button, or a button for the
 * stamp history, depending on its style. It keeps no photo list of its own: the collage's earlier
 * photos and the picker's selection are read from the shared selection manager at each refresh and
 * joined in that order, and the strip's indexes count through the joined list. A toggle made
 * elsewhere arrives through updateBadgeWithToggledAsset_animated() once the manager has changed. A
 * removal on the strip changes the lists here, tells the delegate, then refreshes strip and
 * button.
 */
#include "gallery/SPXGalleryAlbumMenuBar.h"

#include "catalogue/SPXPostStampHistory.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "gallery/SPXGalleryAssetsSelectionManager.h"
#include "gallery/SPXGalleryBaseViewController.h"
#include "gallery/SPXGalleryCollageInfo.h"
#include "gallery/SPXGalleryConfigManager.h"
#include "gallery/SPXGalleryImagePickerController.h"
#include "gallery/SPXGalleryPhotoViewController.h"
#include "gallery/SPXGalleryPhotoViewDataSource.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ImageView.h"
#include "ui/SPXBaseNavigationController.h"

using platform::graphics::EdgeInsets;
using platform::graphics::Font;
using platform::graphics::Rect;

namespace {

using Assets = std::vector<std::shared_ptr<SPXAsset>>;

// The collage's earlier photos (P) and this picker's selection (S).
std::pair<Assets, Assets> pickedPhotos() {
    // Both lists are returned as copies, so they show the moment of the call; after a change to
    // either, call this again.
    auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
    auto info = manager->collageInfo();
    return {info ? info->prevSelectedAssets : Assets{}, manager->selectedAssets()};
}

// Gives 0 when there is no collage or its layout count is not positive, which also keeps a
// negative number from turning into a huge unsigned one.
std::uint32_t layoutCount() {
    auto info = SPXGalleryAssetsSelectionManager::sharedInstance()->collageInfo();
    return info && info->layoutCount > 0 ? static_cast<std::uint32_t>(info->layoutCount) : 0;
}

// The attach and history styles override the height the caller passed; another style keeps it.
double styleHeight(unsigned style, double given) {
    if (style == SPXGalleryAlbumMenuBarStyleAttach) return SPXGalleryAlbumMenuBar::kAttachHeight;
    if (style == SPXGalleryAlbumMenuBarStyleHistory) return SPXGalleryAlbumMenuBar::kHistoryHeight;
    return given;
}

}  // namespace

std::shared_ptr<SPXGalleryAlbumMenuBar> SPXGalleryAlbumMenuBar::create(const Rect& frame, unsigned style) {
    auto bar = std::make_shared<SPXGalleryAlbumMenuBar>(frame, style);
    // commonInit() calls shared_from_this(), which works only once a shared_ptr owns the bar, so
    // it cannot run from the constructor.
    bar->commonInit();
    return bar;
}

SPXGalleryAlbumMenuBar::SPXGalleryAlbumMenuBar(const Rect& frame, unsigned style)
    : View(Rect(frame.origin.x, frame.origin.y, frame.size.width, styleHeight(style, frame.size.height))),
      style_(style),
      // The bar's own height: other styles keep the frame they were given but lay their
      // background out at the history bar's height.
      height_(style == SPXGalleryAlbumMenuBarStyleAttach ? kAttachHeight : kHistoryHeight) {}

void SPXGalleryAlbumMenuBar::commonInit() {
    // A flexible top margin keeps the bar at the bottom edge when its parent's height changes.
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    const double W = bounds().size.width;
    auto background = std::make_shared<platform::ui::ImageView>(Rect(0, 0, W, height_));
    SPXSkinManager::setGalleryCollageBottomMenuBackground(background);
    addSubview(background);
    // The bar holds its buttons and they hold these actions, so a strong capture would keep the
    // bar alive for good.
    std::weak_ptr<SPXGalleryAlbumMenuBar> weakSelf = std::static_pointer_cast<SPXGalleryAlbumMenuBar>(shared_from_this());

    if (style_ == SPXGalleryAlbumMenuBarStyleAttach) {
        auto attach = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        const std::string title = SPXLocalizedString("gallery_apply");
        attach->setTitle_forState(title, platform::ui::kControlStateNormal);
        const double t = NSStringSPXAdditions::compatibleSizeWithFont(title, Font::boldSystemFontOfSize(15)).width;
        // The button is the title plus 30 points wide and ends 7 points from the right edge. With
        // W = 320 and t = 40 it starts at 243 and is 70 wide, ending at 313.
        attach->setFrame(Rect(W - t - 30 - 7, 46, t + 30, 42));
        attach->setTitleEdgeInsets(EdgeInsets{0, 2, 0, 0});
        attach->setExclusiveTouch(true);
        attach->addTarget_action_forControlEvents(
            weakSelf, "didTapAttachButton:",
            [weakSelf](auto&&...) {
                if (auto self = weakSelf.lock()) self->didTapAttachButton();
            },
            platform::ui::kControlEventTouchUpInside);
        SPXSkinManager::setGalleryCollageBottomMenuButtonApply(attach);
        attach->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleLeftMargin);
        addSubview(attach);
        attachButton_ = attach;
        // Remembers how many photos the collage held when the bar was made. The button starts
        // enabled only for a collage that already has photos; the picker's own selection is not
        // counted here.
        initSelectedAssetCount_ = static_cast<std::int64_t>(pickedPhotos().first.size());
        attach->setEnabled(initSelectedAssetCount_ > 0);

        // The strip is made after the button because it takes the width left of it, less a gap of
        // 9: a button at 243 gives a strip 234 wide.
        auto strip = SPXMenuBarThumbnailsView::create(
            Rect(0, 0, attach->frame().origin.x - 9, kAttachHeight),
            std::static_pointer_cast<SPXMenuBarThumbnailsViewDelegate>(std::static_pointer_cast<SPXGalleryAlbumMenuBar>(shared_from_this())));
        addSubview(strip);
        thumbnailsView_ = strip;
    } else if (style_ == SPXGalleryAlbumMenuBarStyleHistory) {
        const std::string title = SPXLocalizedString("History");
        const double t = NSStringSPXAdditions::compatibleSizeWithFont(title, Font::systemFontOfSize(13)).width;
        // The label starts 34 points into the button and 7 points follow it. For t = 50 the button
        // is 91 wide, and on a portrait width of 320 it starts at 320 - 91 - 7 = 222.
        const double width = t + 34 + 7;
        // Placed by the portrait screen width and not by the bar's own, so the frame the caller
        // passed does not move this button.
        const double screenWidth = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
        historyButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
        historyButton_->setFrame(Rect(screenWidth - width - 7, 7, width, 39));
        historyButton_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
        historyButton_->setContentEdgeInsets(EdgeInsets{0, 3, 0, 0});
        SPXSkinManager::setEditPhotoStampHistoryButton(historyButton_);
        historyButton_->addTarget_action_forControlEvents(
            weakSelf, "didTapHistoryButton:",
            [weakSelf](auto&&...) {
                if (auto self = weakSelf.lock()) self->didTapHistoryButton();
            },
            platform::ui::kControlEventTouchUpInside);
        auto label = std::make_shared<platform::ui::Label>(Rect(34, 0, t, 39));
        label->setBackgroundColor(platform::graphics::Color::clear());
        label->setText(title);
        label->setFont(Font::systemFontOfSize(13));
        SPXSkinManager::setEditPhotoStampHistoryButtonLabel(label);
        historyButton_->addSubview(label);
        addSubview(historyButton_);
    }
}

void SPXGalleryAlbumMenuBar::updateBadgeWithToggledAsset_animated(const std::shared_ptr<SPXAsset>& asset, bool animated) {
    auto strip = thumbnailsView();
    // Read after the toggle: whether the photo was added or removed is told by its presence in the
    // selection now, so the manager must have changed before this call.
    const auto [previous, selected] = pickedPhotos();
    const auto total = previous.size() + selected.size();
    if (strip) {
        strip->updateGudieLabelWithTotalCount_layoutCount(static_cast<std::int32_t>(total), layoutCount());
        Assets ordered = previous;
        ordered.insert(ordered.end(), selected.begin(), selected.end());
        // Only the picker's selection is searched. A photo found among the collage's earlier ones
        // alone is not taken as added.
        const bool added = asset && std::any_of(selected.begin(), selected.end(),
                                                [&](const auto& picked) { return picked && picked->isEqual(*asset); });
        // An added photo is announced at the last place of the joined list: 2 earlier and 3
        // selected photos give index 4. The subtraction cannot wrap, since an added photo means at
        // least one is selected. Otherwise the strip gets the whole list with no new photo.
        if (added)
            strip->updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(
                ordered, asset, static_cast<std::uint32_t>(total - 1), true, animated);
        else
            strip->updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(ordered, nullptr, 0, false, animated);
    }
    updateAttachButtonWithPreSelectedCount_selectedCount(static_cast<std::int64_t>(previous.size()),
                                                         static_cast<std::int64_t>(selected.size()));
}

void SPXGalleryAlbumMenuBar::updateAttachButtonWithPreSelectedCount_selectedCount(std::int64_t preSelected,
                                                                                 std::int64_t selected) {
    auto attach = attachButton();
    if (!attach) return;
    // A collage that had photos at the start keeps the button enabled even when all are removed:
    // with 2 at the start and none left, 0 >= 1 fails but 2 > 0 holds. A collage that began empty
    // needs at least one photo.
    attach->setEnabled(preSelected + selected >= 1 || initSelectedAssetCount_ > 0);
}

// Reports the tap for the screen on top, then finishes picking. Without a picker, or with another
// kind of screen on top, the report is skipped, but the manager is still told to finish, with a
// null picker in the first case.
void SPXGalleryAlbumMenuBar::didTapAttachButton() {
    auto picker = galleryImagePickerController();
    if (picker)
        if (auto top = std::dynamic_pointer_cast<SPXGalleryBaseViewController>(picker->topViewController()))
            top->didClickWithAreaId_action(top->tapsyAreaId(), "attachbtn");
    SPXGalleryAssetsSelectionManager::sharedInstance()->finishPickingFromPicker(picker.get());
}

void SPXGalleryAlbumMenuBar::didTapHistoryButton() {
    auto config = SPXGalleryConfigManager::currentConfig();
    auto parent = config ? config->pickerParentViewController() : nullptr;
    // Only a screen that takes a photo stamp from the history opens it: the editor and the camera
    // (and their kinds) are the pickers' parents that answer the history's delegate, and they make
    // the history; the parent receives the chosen stamp, the bar hears of the close.
    auto receiver = std::dynamic_pointer_cast<SPXPostStampHistoryTableViewControllerDelegate>(parent);
    if (!receiver) return;
    auto history = receiver->photoStampHistoryViewControllerForMenubar(
        std::static_pointer_cast<SPXGalleryAlbumMenuBar>(shared_from_this()));
    if (!history) return;
    if (auto picker = galleryImagePickerController()) picker->presentViewController_animated_completion(history, true, nullptr);
}

// The number of stamps may have changed while the history was open, so the button's state is
// worked out again on its close.
void SPXGalleryAlbumMenuBar::postStampHistoryTableViewControllerDidDismissViewController() { updateHistoryButtonEnabled(); }

void SPXGalleryAlbumMenuBar::updateHistoryButtonEnabled() {
    // The button exists in the history style alone; in the others this does nothing.
    if (!historyButton_) return;
    historyButton_->setEnabled(SPXPostStampHistory::sharedHistory()->photoStampHistoryListCount() > 0);
}

void SPXGalleryAlbumMenuBar::menuBarThumbnailsView_didSelectImageButtonAtIndex(SPXMenuBarThumbnailsView&, std::int32_t index) {
    if (index < 0) return;
    // The strip's index is passed on unchanged, so the data source has to number photos as the
    // strip does: the collage's earlier ones first, then the picker's.
    SPXGalleryPhotoViewController::showPhotoViewController(platform::ui::IndexPath(0, index),
                                                           std::make_shared<SPXGalleryPhotoViewSelectedAssetsDataSource>(),
                                                           galleryImagePickerController(), false);
}

// Splits the strip's index between the two lists. With 2 earlier photos, index 1 is the collage's
// second photo, and index 3 is the picker's second, since 3 - 2 = 1.
void SPXGalleryAlbumMenuBar::menuBarThumbnailsView_didSelectRemoveButtonAtIndex(SPXMenuBarThumbnailsView&, std::int32_t index) {
    auto manager = SPXGalleryAssetsSelectionManager::sharedInstance();
    auto info = manager->collageInfo();
    const std::size_t previousCount = info ? info->prevSelectedAssets.size() : 0;
    if (index >= 0) {
        const auto i = static_cast<std::size_t>(index);
        if (i < previousCount) {
            // The pointer is copied before the erase, which destroys the list's own element; the
            // delegate still needs the photo afterwards.
            auto photo = info->prevSelectedAssets[i];
            info->prevSelectedAssets.erase(info->prevSelectedAssets.begin() + static_cast<std::ptrdiff_t>(i));
            // The grid shows the collage's photos ticked: it unticks this one.
            if (auto delegate = delegate_.lock()) delegate->galleryAlbumMenuBar_didChangeAssetThumbnail(*this, photo);
        } else {
            const auto selected = manager->selectedAssets();
            const std::size_t j = i - previousCount;
            // An index past both lists, such as one from a tap on a thumbnail already gone,
            // removes nothing and leaves the delegate uncalled.
            if (j < selected.size()) {
                auto photo = selected[j];
                // The photo is in the selection at this point, so toggling it takes it out. The
                // delegate hears of it after that, when the selection no longer holds it.
                manager->toggleSelectionOfAsset_fromPicker(photo, galleryImagePickerController().get());
                if (auto delegate = delegate_.lock()) delegate->galleryAlbumMenuBar_didChangeAssetThumbnail(*this, photo);
            }
        }
    }
    // Runs for an index that matched nothing as well, which brings the strip back in line with the
    // lists. It has to follow the removal, because it reads both lists afresh.
    refreshAfterRemoval();
}

void SPXGalleryAlbumMenuBar::refreshAfterRemoval() {
    const auto [previous, selected] = pickedPhotos();
    if (auto strip = thumbnailsView()) {
        strip->updateGudieLabelWithTotalCount_layoutCount(static_cast<std::int32_t>(previous.size() + selected.size()),
                                                          layoutCount());
        Assets ordered = previous;
        ordered.insert(ordered.end(), selected.begin(), selected.end());
        // A removal has no new photo to point at, so the strip gets the remaining list, a null
        // photo and index 0, and is asked to animate.
        strip->updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(ordered, nullptr, 0, false, true);
    }
    // Comes last and outside the strip's test, so the button follows the new counts even when
    // there is no strip.
    updateAttachButtonWithPreSelectedCount_selectedCount(static_cast<std::int64_t>(previous.size()),
                                                         static_cast<std::int64_t>(selected.size()));
}

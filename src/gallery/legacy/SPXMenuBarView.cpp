/*
 * Lays out a fixed-height bar with a background, an apply button and a thumbnail strip, and keeps
 * the strip, its guide and the table's frame in step with the user's picks. The picks are not held
 * here: the methods that need them reach the assets library through the delegate screen and work
 * on its selectedAssets list. A count call removes broken picks, then compares the list with the
 * remembered one and passes the difference to the strip. Taps on the strip come back as indexes
 * into that same list. initWithFrame_delegate has to run before any count call, because it makes
 * the button and badge views.
 */
#include "gallery/legacy/SPXMenuBarView.h"

#include <algorithm>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "gallery/SPXSkinManager+Gallery.h"
#include "gallery/legacy/KXAsset.h"
#include "gallery/legacy/KXAssetsViewController.h"
#include "gallery/legacy/KXBaseViewController.h"
#include "gallery/legacy/KXUtility.h"
#include "gallery/legacy/SPXAssetsLibrary.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"

using platform::graphics::Rect;

namespace {

// Null for a missing screen and also for a library of another class. Callers then leave the
// selection and the strip alone.
std::shared_ptr<SPXAssetsLibrary> applicationLibrary(const std::shared_ptr<KXBaseViewController>& screen) {
    return screen ? std::dynamic_pointer_cast<SPXAssetsLibrary>(screen->assetsLibrary()) : nullptr;
}

}  // namespace

// The object must already be owned by a shared_ptr, since the set-up steps call shared_from_this;
// that rules out doing this work in the constructor.
void SPXMenuBarView::initWithFrame_delegate(const std::shared_ptr<KXBaseViewController>& screen) {
    const auto given = frame();
    // Only x and width of the given frame survive: (0, 400, 320, 44) becomes (0, 0, 320, 98). The
    // real vertical place is set later by manipulateFrameForTableView_showingMenuOrNot_animated.
    setFrame(Rect(given.origin.x, 0, given.size.width, kBarHeight));
    setDelegate(screen);
    setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth | platform::ui::kViewAutoresizingFlexibleTopMargin);
    setIsMultiSelection(screen && screen->isMultipleSelection());
    setClipsToBounds(false);
    auto background = std::make_shared<platform::ui::ImageView>(Rect(0, 0, given.size.width, kBarHeight));
    SPXSkinManager::setGalleryCollageBottomMenuBackground(background);
    addSubview(background);
    // The button comes before the strip, whose width is taken from the button's left edge.
    setupAttachButton();
    setupThumbnailsView();
}

void SPXMenuBarView::setupAttachButton() {
    const float W = frame().size.width;
    const std::string title = SPXLocalizedString("gallery_apply");
    const float tw = static_cast<float>(
        NSStringSPXAdditions::compatibleSizeWithFont(title, platform::graphics::Font::boldSystemFontOfSize(15)).width);
    attachButton_ = platform::ui::Button::buttonWithType(platform::ui::ButtonType::Custom);
    // The button grows with the localized title while its right edge stays 7 points from the
    // bar's: with W 320 and a title 40 wide, x is 243, the width 70 and the right edge 313.
    attachButton_->setFrame(Rect(W - tw - 37, 46, tw + 30, 42));
    attachButton_->setAutoresizingMask(platform::ui::kViewAutoresizingFlexibleWidth);
    attachButton_->setTitle_forState(title, platform::ui::kControlStateNormal);
    attachButton_->setTitleEdgeInsets(platform::graphics::EdgeInsets{0, 2, 0, 0});
    attachButton_->setExclusiveTouch(true);
    SPXSkinManager::setGalleryCollageBottomMenuButtonApply(attachButton_);
    // The bar owns the button and the button keeps this block, so a strong capture would form a
    // cycle and neither would be freed.
    std::weak_ptr<SPXMenuBarView> weakSelf = std::static_pointer_cast<SPXMenuBarView>(shared_from_this());
    attachButton_->addTarget_action_forControlEvents(
        weakSelf, "didSelectedAttachButton:",
        [weakSelf](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weakSelf.lock()) self->didSelectedAttachButton();
        },
        platform::ui::kControlEventTouchUpInside);
    addSubview(attachButton_);
    // The inherited badge, never shown on this bar.
    const float badgeY = attachButton_->frame().origin.y - 8;
    // The badge and label must exist even though they stay hidden, because each count call uses
    // both pointers.
    checkedBadgeView_ = std::make_shared<platform::ui::ImageView>(Rect(W - 27, badgeY, 25, 26));
    SPXSkinManager::setGalleryCollageBottomMenuButtonApplyCheckedBadge(checkedBadgeView_);
    checkedBadgeView_->setTag(kBadgeTag);
    checkedBadgeView_->setHidden(true);
    addSubview(checkedBadgeView_);
    checkedBadgeLabel_ = std::make_shared<platform::ui::Label>(Rect(W - 27, badgeY, 25, 25));
    checkedBadgeLabel_->setTag(kCountLabelTag);
    checkedBadgeLabel_->setHidden(true);
    addSubview(checkedBadgeLabel_);
}

void SPXMenuBarView::setupThumbnailsView() {
    std::weak_ptr<SPXMenuBarThumbnailsViewDelegate> self = std::static_pointer_cast<SPXMenuBarView>(shared_from_this());
    auto strip = SPXMenuBarThumbnailsView::create(Rect(0, 0, attachButton_->frame().origin.x - 9, kBarHeight), self);
    // The view tree keeps the strip alive and the member only observes it, so thumbnailsView() can
    // be null and callers check it.
    addSubview(strip);
    thumbnailsView_ = strip;
}

// Places the bar at the parent's bottom edge, or just below it when hiding, and fits the table to
// the height left. On a 568-point screen, a parent 504 tall gives g = 0, a bar at y = 504 - 98 =
// 406 and a table 406 tall; a parent 568 tall gives g = 64 and the bar again at 406. Without a
// superview there is nothing to measure, so nothing moves.
void SPXMenuBarView::manipulateFrameForTableView_showingMenuOrNot_animated(platform::ui::TableView* tableView, bool show,
                                                                           bool animated) {
    auto parent = superview();
    if (!parent) return;
    const float S = parent->frame().size.height, W = parent->frame().size.width;
    const float h = show ? kBarHeight : 0;
    const float g = show && S == KXUtility::screenHeight() ? 64 : 0;
    // Held weakly because the animation's completion may run after the table is gone. A null
    // tableView gives an empty pointer, and only the bar moves.
    std::weak_ptr<platform::ui::TableView> weakTable =
        tableView ? std::static_pointer_cast<platform::ui::TableView>(tableView->shared_from_this()) : nullptr;
    auto resizeTable = [weakTable, W, S, h] {
        if (auto table = weakTable.lock()) {
            auto frame = table->frame();
            table->setFrame(Rect(frame.origin.x, frame.origin.y, W, S - h));
        }
    };
    // When hiding, the table grows before the bar slides away, so no empty band is uncovered. When
    // showing with animation, it shrinks only once the bar has arrived.
    if (!show)
        if (auto table = weakTable.lock()) table->setFrame(Rect(table->frame().origin.x, table->frame().origin.y, W, S));
    const Rect target(0, S - g - h, W, kBarHeight);
    if (!animated) {
        setFrame(target);
        resizeTable();
        return;
    }
    std::weak_ptr<SPXMenuBarView> weakSelf = std::static_pointer_cast<SPXMenuBarView>(shared_from_this());
    platform::ui::View::animateWithDuration_delay_options_animations_completion(
        0.15, 0, platform::ui::kViewAnimationOptionAllowUserInteraction,
        [weakSelf, target] {
            if (auto self = weakSelf.lock()) self->setFrame(target);
        },
        [resizeTable](bool) { resizeTable(); });
}

void SPXMenuBarView::setCheckedBadgeCount_tableView_animated(std::uint32_t count, platform::ui::TableView* tableView,
                                                             bool animated) {
    manipulateFrameForTableView_showingMenuOrNot_animated(tableView, true, animated);
    auto screen = delegate();
    if (auto indicator = screen ? screen->loadingIndicator() : nullptr; indicator && tableView)
        indicator->setCenter(tableView->center());
    attachButton_->setEnabled(count != 0);
    checkedBadgeView_->setHidden(true);
    checkedBadgeLabel_->setHidden(true);
    auto library = applicationLibrary(screen);
    if (!library) return;
    // Picks whose photo left the library drop out.
    auto& selected = library->selectedAssets();
    // selected is a reference, so this edits the library's own list, and it must happen before the
    // strip is updated from it. Null entries and assets without a groupPersistID are kept.
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [](const std::shared_ptr<KXAsset>& asset) {
                                      return asset && asset->groupPersistID() && asset->isOriginalAssetBroken();
                                  }),
                   selected.end());
    updateThumbnailAnimated(animated);
    // A negative layout count is raised to 0 before the cast, which would turn -1 into 4294967295.
    if (auto strip = thumbnailsView())
        strip->updateGudieLabelWithTotalCount_layoutCount(static_cast<std::int32_t>(selected.size()),
                                                          static_cast<std::uint32_t>(std::max(0, library->layoutCount())));
    count_ = static_cast<std::uint32_t>(selected.size());
}

// Reports one change per call: the first pick missing from the remembered list, or, if none is
// new, the first remembered one no longer picked. The index belongs to the new list for an
// addition and to the old list for a removal: from {A, B, C} to {A, C} gives B, index 1, added
// false. With no difference, changed stays null.
void SPXMenuBarView::updateThumbnailAnimated(bool animated) {
    auto library = applicationLibrary(delegate());
    auto strip = thumbnailsView();
    if (!library || !strip) return;
    const auto selected = library->selectedAssets();
    const auto& previous = library->prevSelectedAssets();
    // Compares pointers, so two asset objects for the same photo count as different.
    auto contains = [](const auto& list, const std::shared_ptr<KXAsset>& asset) {
        return std::find(list.begin(), list.end(), asset) != list.end();
    };
    std::shared_ptr<KXAsset> changed;
    std::uint32_t index = 0;
    bool added = false;
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (!contains(previous, selected[i])) {
            changed = selected[i];
            index = static_cast<std::uint32_t>(i);
            added = true;
            break;
        }
    if (!added)
        for (std::size_t i = 0; i < previous.size(); ++i)
            if (!contains(selected, previous[i])) {
                changed = previous[i];
                index = static_cast<std::uint32_t>(i);
                break;
            }
    // Done after both scans, since previous may refer to the very list that is replaced here.
    if (!selected.empty()) library->setPrevSelectedAssets(selected);
    strip->updateThumbnailsWithAssets_newAsset_viewIndex_isAdded_animated(selected, changed, index, added, animated);
}

void SPXMenuBarView::menuBarThumbnailsView_didSelectImageButtonAtIndex(SPXMenuBarThumbnailsView&, std::int32_t index) {
    auto screen = delegate();
    auto library = applicationLibrary(screen);
    if (!screen || !library || index < 0) return;
    screen->didClickWithAreaId_action(std::string("pli"), std::string("phototmb"));
    // Raised before the viewer is asked for, so the flag already holds while the viewer opens.
    library->setIsEndViewDisableSelect(true);
    screen->showPhotoViewControllerUsingSelectedAssets_selectedSectionDataSource(static_cast<std::uint32_t>(index),
                                                                                 library->selectedAssets());
}

void SPXMenuBarView::menuBarThumbnailsView_didSelectRemoveButtonAtIndex(SPXMenuBarThumbnailsView&, std::int32_t index) {
    auto screen = delegate();
    auto library = applicationLibrary(screen);
    if (!screen || !library) return;
    auto& selected = library->selectedAssets();
    // Drops a tap whose tile no longer matches a pick, which would otherwise read past the list.
    if (index < 0 || index >= static_cast<std::int32_t>(selected.size())) return;
    auto asset = selected[static_cast<std::size_t>(index)];
    // Assets with a groupPersistID go through the normal untick path of the screen or library; the
    // others are erased from the list by hand.
    if (asset && asset->groupPersistID()) {
        if (auto thumbnails = std::dynamic_pointer_cast<KXAssetsViewController>(screen)) {
            thumbnails->didAssetButtonSelectedWithAsset(asset);
        } else {
            // The album list has no thumbnails to untick: the library drops the pick itself.
            library->toggleAssetSelection(asset);
        }
    } else {
        screen->didClickWithAreaId_action(std::string("pli"), std::string("photouncheck"));
        selected.erase(selected.begin() + index);
        library->setPrevSelectedAssetsCount(library->prevSelectedAssetsCount() - 1);
    }
    // After a direct erase the remembered list still holds the asset, which is how the comparison
    // finds the tile to remove.
    updateThumbnailAnimated(true);
    // updateThumbnailAnimated does not touch the guide, so its count is refreshed separately.
    if (auto strip = thumbnailsView())
        strip->updateGudieLabelWithTotalCount_layoutCount(static_cast<std::int32_t>(library->selectedAssets().size()),
                                                          static_cast<std::uint32_t>(std::max(0, library->layoutCount())));
}

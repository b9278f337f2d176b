/*
 * Answers the strip's questions about count, titles, thumbnails and new marks from the filter
 * manager, and turns taps, long presses and the order editor's results into calls on the delegate.
 * Manager and delegate are held weakly, so the answers fall back to zero, empty or no call once
 * they are gone. The filter manager and the frame must be set before lazyInit, which passes both
 * on to the strip. The applied position is kept in selectedLiveFilterIndex_, which the long-press
 * handlers use to spot a press that has nothing to preview.
 */
#include "camera/SPXLiveFilterMenuView.h"

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterSelectionContentView.h"
#include "foundation/NSStringSPXAdditions.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXStateManager.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Color.h"
#include "platform/ui/ImageView.h"

using platform::graphics::Rect;

namespace {

// The entry of a look id among all entries, shown or hidden.
std::shared_ptr<SPXFilterModel> entryOfId(const SPXFilterManager& manager, int filterId) {
    // The search covers hidden entries too, so the Done handler can still find a look that has
    // just been hidden. Entries are dereferenced unchecked, so the list must hold no null.
    for (const auto& model : manager.allFilterModelList())
        if (model->filterID() == filterId) return model;
    return nullptr;
}

}  // namespace

std::shared_ptr<SPXLiveFilterMenuView> SPXLiveFilterMenuView::initWithDelegate(
    std::weak_ptr<SPXLiveFilterMenuViewDelegate> delegate) {
    // The strip is not built here: lazyInit needs shared_from_this, which works only once a
    // shared_ptr owns the view, and a height, which is still zero.
    auto view = std::make_shared<SPXLiveFilterMenuView>();
    view->delegate_ = std::move(delegate);
    return view;
}

SPXLiveFilterMenuView::SPXLiveFilterMenuView() : View(Rect{}) {
    setUserInteractionEnabled(true);
    previousAppVersion_ = SPXSettings::previousAppVersion();
}

void SPXLiveFilterMenuView::lazyInit() {
    const auto width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // The height comes from the view's own frame, so the frame has to be set first. With a height
    // of 107 the vertical padding below is (107 - 65) * 0.5 = 21 points.
    const auto height = frame().size.height;
    auto picker = SPXFilterSelectionView::create(Rect(0, 0, width, height));
    auto self = std::static_pointer_cast<SPXLiveFilterMenuView>(shared_from_this());
    picker->setDataSource(std::weak_ptr<SPXFilterSelectionViewDataSource>(self));
    picker->setDelegate(std::weak_ptr<SPXFilterSelectionViewDelegate>(self));
    picker->setBackgroundColor(platform::graphics::Color::clear());
    picker->imageWidth = kThumbnailSize;
    picker->imageHeight = kThumbnailSize;
    picker->imagePaddingY = (height - kThumbnailSize) * 0.5f;
    picker->isLiveFilter = true;
    // The strip gets its own handle to the manager here; a later setFilterManager on this view
    // does not reach it.
    picker->setFilterManager(filterManager_);
    addSubview(picker);
    liveFilterPickerView_ = picker;
    // Rows first: the menu is placed on its applied look before the container shows it.
    picker->reload();
}

// ---- Strip data source ----

std::int64_t SPXLiveFilterMenuView::imageScrollPickerViewNumberOfImages(SPXFilterSelectionView&) {
    auto manager = filterManager();
    return manager ? manager->numberOfFilters() : 0;
}

bool SPXLiveFilterMenuView::imageScrollPickerView_newMarkAtIndex(SPXFilterSelectionView&, std::int64_t index) {
    if (index == 0 || !previousAppVersion_) return false;
    auto manager = filterManager();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(index)) : nullptr;
    if (!model) return false;
    // Seen marks are stored by look name, not by index, so reordering the strip does not bring
    // them back.
    if (SPXStateManager::sharedInstance()->isFilterNewMarkChecked(model->filterName())) return false;
    return NSStringSPXAdditions::compareVersion(*previousAppVersion_, model->filterVersion().value_or("")) <= 0;
}

std::optional<std::shared_ptr<platform::graphics::Image>> SPXLiveFilterMenuView::imageScrollPickerView_backgroundImageAtIndex(
    SPXFilterSelectionView&, std::int64_t) {
    // This is a filled optional holding a null image, which differs from the nullopt that the
    // title method returns for a missing entry.
    return std::shared_ptr<platform::graphics::Image>();
}

std::optional<std::string> SPXLiveFilterMenuView::imageScrollPickerView_titleAtIndex(SPXFilterSelectionView&,
                                                                                     std::int64_t index) {
    auto manager = filterManager();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(index)) : nullptr;
    if (!model) return std::nullopt;
    return model->filterName();
}

// ---- Strip delegate ----

void SPXLiveFilterMenuView::imageScrollPickerView_setImageAtContentView_imageAtIndex(
    SPXFilterSelectionView&, SPXFilterSelectionContentView& contentView, std::int64_t index) {
    auto manager = filterManager();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(index)) : nullptr;
    contentView.imageView()->setImage(model ? model->filterThumbnail() : nullptr);
}

std::optional<bool> SPXLiveFilterMenuView::imageScrollPickerView_showLoadingAtIndex(SPXFilterSelectionView&,
                                                                                    std::int64_t) {
    return false;
}

void SPXLiveFilterMenuView::imageScrollPickerView_didSelectAtIndex(SPXFilterSelectionView& picker, std::int64_t index) {
    // The settings cell shares the index range of the strip, so it is sorted out before the index
    // is taken for a look.
    if (picker.isFilterSettingCell(index)) {
        tellDelegate([&](auto& d) { d.liveFilterMenuViewDidTapFilterSettingButton(*this); });
        return;
    }
    tellDelegate([](auto& d) { d.tapFilterThumbnail(); });
}

void SPXLiveFilterMenuView::imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(SPXFilterSelectionView&,
                                                                                       std::int64_t index) {
    if (index == 0 && selectedLiveFilterIndex_ == 0) return;
    // The cast below would turn -1 into 18446744073709551615, so negative positions stop here.
    if (index < 0) return;
    tellDelegate([&](auto& d) { d.handleLongPress(static_cast<std::uint64_t>(index)); });
}

void SPXLiveFilterMenuView::imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(SPXFilterSelectionView&,
                                                                                     std::int64_t index) {
    if (index == 0 && selectedLiveFilterIndex_ == 0) return;
    // No position equals -1, so the applied look no longer counts as already selected and the tap
    // path applies it again over the preview.
    selectedLiveFilterIndex_ = -1;
    tellDelegate([](auto& d) { d.tapFilterThumbnail(); });
}

// ---- Order editor ----

void SPXLiveFilterMenuView::filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(
    SPXFilterEditTableViewController*, bool isFilterDisplayChanged) {
    auto manager = filterManager();
    if (!manager) return;
    auto state = SPXCameraStatusManager::sharedInstance();
    auto entry = entryOfId(*manager, state->selectedFilterId());
    // A look counts as shown only if it exists, is switched on and is found by the manager's
    // lookup by id.
    const bool shown = entry && entry->isFilterDisplayOn() && manager->filterModelForFilterID(entry->filterID());
    if (isFilterDisplayChanged) {
        // Both histories may hold looks that are now hidden. They restart with the current look,
        // or empty if that look was hidden as well.
        state->swipeRandomFilterHistoryBackward().clear();
        state->swipeRandomFilterHistoryForward().clear();
        if (shown) state->swipeRandomFilterHistoryBackward().push_back(entry);
    }
    if (!shown) {
        // Example: look 54 was applied and has been hidden. The state goes back to id 0 with that
        // entry's pattern, and the strip is moved to its index below.
        state->setSelectedFilterId(0);
        entry = manager->filterModelForFilterID(0);
        if (entry) state->setSelectedFilterPatternId(entry->patternId());
    }
    if (liveFilterPickerView_) {
        liveFilterPickerView_->setSelectedIndex(entry ? manager->filterIndexForFilterID(entry->filterID()) : 0);
        liveFilterPickerView_->reload();
    }
    // State and strip must already agree here, because tapFilterThumbnail carries no index.
    tellDelegate([](auto& d) { d.tapFilterThumbnail(); });
    const bool hideRandom = manager->shouldHideRandomButton();
    tellDelegate([&](auto& d) { d.liveFilterMenuView_shouldHideRandomButton(*this, hideRandom); });
}

void SPXLiveFilterMenuView::filterEditTableViewControllerDidPopView(SPXFilterEditTableViewController*) {
    tellDelegate([&](auto& d) { d.liveFilterMenuViewDidPopView(*this); });
}

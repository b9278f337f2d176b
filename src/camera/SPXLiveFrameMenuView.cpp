/*
 * Hosts the frame strip and carries its selection to and from the camera state. The strip is
 * created by lazyInit, not by the constructor, and until then the other methods return without
 * doing anything. After that, the ratio sets the cell shape, and saving and restoring copy the
 * frame's name, category, section and row between strip and state.
 */
#include "camera/SPXLiveFrameMenuView.h"

#include "catalogue/SPXCamFrameModels.h"
#include "catalogue/SPXPostFrameHistory.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXUtility.h"
#include "frames/SPXFrameEffectManager.h"
#include "frames/SPXFrameTableView.h"
#include "skin/SPXSkinManager.h"

SPXLiveFrameMenuView::SPXLiveFrameMenuView(const Rect& frame, std::weak_ptr<SPXFrameTableViewDelegate> delegate,
                                           std::weak_ptr<SPXFrameEffectManager> effects)
    : View(frame), frameDelegate_(std::move(delegate)), frameEffectManager_(std::move(effects)) {
    setExclusiveTouch(true);
}

// Must run after a shared_ptr owns this view, since it calls shared_from_this; later calls change
// nothing. The strip starts with the 3:4 picture and cell size, so another ratio has to be set
// afterwards.
void SPXLiveFrameMenuView::lazyInit() {
    if (frameTableView_) return;
    const CGFloat H = bounds().size.height;
    const CGFloat Wp = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    // Leaves 57 free on the left and centres the strip vertically: a height of 140 gives a top of
    // 17.
    frameTableView_ = SPXFrameTableView::create(Rect(57, (H - 106) / 2, Wp - 57, 106), frameDelegate_, frameEffectManager_.lock());
    frameTableView_->setBackgroundColor(platform::graphics::Color::clear());
    frameTableView_->setIsLiveFrameTableView(true);
    frameTableView_->setOriginalThumbnail(SPXSkinManager::classicImageWithName("live_frame_origin_34.png"));
    frameTableView_->setFrameThumbSize(Size(49, 65));
    addSubview(frameTableView_);
    frameTableView_->setupFastScrollView(std::static_pointer_cast<View>(shared_from_this()));
}

void SPXLiveFrameMenuView::setRatioMode(std::uint32_t ratio) {
    if (!frameTableView_) return;
    const char* picture = ratio == 0 ? "live_frame_origin_11.png" : ratio == 1 ? "live_frame_origin_34.png" : "live_frame_origin_916.png";
    frameTableView_->setOriginalThumbnail(SPXSkinManager::classicImageWithName(picture));
    // The height stays 65 and the width follows the ratio, rounded: 65 * 3 / 4 = 48.75 gives 49,
    // and 65 * 9 / 16 = 36.56 gives 37. Ratios other than 0 and 1 use the 9:16 shape.
    frameTableView_->setFrameThumbSize(ratio == 0 ? Size(65, 65) : ratio == 1 ? Size(49, 65) : Size(37, 65));
    frameTableView_->moveToScrollForRatio(static_cast<std::int32_t>(ratio));
}

void SPXLiveFrameMenuView::selectCurrentFrame() {
    if (!frameTableView_) return;
    auto& strip = *frameTableView_;
    if (strip.selectedFrameIndex() < 0 || strip.selectedFrameCategory() < 0) return;  // nothing recorded
    const auto path = strip.getIndexPathWithCategory_section_row(strip.selectedFrameCategory(), strip.selectedFrameSection(),
                                                                 strip.selectedFrameIndex());
    strip.setContentOffset_animated({0, 0}, false);
    // Selecting with None does not scroll, so the move on the next line brings the row into view.
    strip.selectRowAtIndexPath_animated_scrollPosition(path, false, platform::ui::TableViewScrollPosition::None);
    strip.moveToScrollForIndexPath_animated(path, false);
}

void SPXLiveFrameMenuView::saveFrameStatus(SPXCameraStatusManager& state) const {
    if (!frameTableView_) return;
    const auto& strip = *frameTableView_;
    state.setSelectedFrameName(strip.selectedFrameName());
    state.setSelectedFrameCategory(strip.selectedFrameCategory());
    state.setSelectedFrameSection(static_cast<std::uint32_t>(strip.selectedFrameSection()));
    state.setSelectedFrameIndex(strip.selectedFrameIndex());
    // The frame in use is the newest history entry: section 2, row 0 of the history.
    if (strip.getFrameTabIndexWithCategoryIndex(state.selectedFrameCategory()) == 0) {
        const auto history = SPXPostFrameHistory::sharedHistory()->frameHistoryList();
        // A missing name never counts as a match, even when the state has none either. If the
        // newest entry is another frame, the recorded section and row stand.
        if (!history.empty() && history.front()->name && history.front()->name == state.selectedFrameName()) {
            state.setSelectedFrameSection(2);
            state.setSelectedFrameIndex(0);
        }
    }
}

void SPXLiveFrameMenuView::restoreFrameStatus(const SPXCameraStatusManager& state) {
    if (!frameTableView_) return;
    auto& strip = *frameTableView_;
    // The row to show is looked up by name, as the list may have changed since saving; a name not
    // found falls back to section 0, row 0 of the saved category.
    const auto found = strip.getIndexPathWithCategoryIndex_frameName(state.selectedFrameCategory(), state.selectedFrameName());
    const auto path = strip.getIndexPathWithCategory_section_row(state.selectedFrameCategory(), found ? static_cast<std::int32_t>(found->section()) : 0,
                                                                 found ? found->row() : 0);
    strip.setSelectedIndexPathOnScreen(path);
    strip.setSelectedFrameName(state.selectedFrameName());
    strip.setShowingFrameCategory(state.selectedFrameCategory());
    strip.setSelectedFrameCategory(state.selectedFrameCategory());
    strip.setSelectedFrameSection(static_cast<std::int32_t>(state.selectedFrameSection()));
    strip.setSelectedFrameIndex(state.selectedFrameIndex());
    strip.setFirstInitDataLoad(false);
    // Reported after the strip holds the restored category and selection, so a delegate that reads
    // the strip sees the new values.
    if (auto delegate = frameDelegate_.lock()) delegate->tableView_didChangeFrameCategory_withInit(strip, strip.showingFrameCategory(), true);
    strip.moveToScrollForIndexPath_animated(path, false);
}

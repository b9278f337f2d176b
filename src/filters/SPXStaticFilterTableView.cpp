/*
 * Answers the thumbnail picker's questions from catalogue_ and turns choices in the strip into
 * calls on a weakly held owner. A choice first updates currentFilterIndex_ and selectedFilterId_,
 * then tells the owner, so the owner can read the new state back. Thumbnails come from the
 * helper's cache or from a queued job that posts its result to the main run loop. Catalogue and
 * helper are set separately after create(); until then the strip reports zero images and thumbnail
 * requests do nothing. Positions can shift when the displayed list is edited, so look ids carry
 * identity across an edit or a render.
 */
#include "filters/SPXStaticFilterTableView.h"

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXFilterSelectionContentView.h"
#include "filters/SPXImageFilterHelper.h"
#include "foundation/SPXCameraStatusManager.h"
#include "platform/dispatch/BlockOperation.h"
#include "platform/dispatch/OperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ImageView.h"

namespace {

// The displayed position of a look id, or -1.
std::int64_t displayedIndexOf(const SPXFilterManager& manager, int filterId) {
    const auto& list = manager.filterModelList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->filterID() == filterId) return static_cast<std::int64_t>(i);
    return -1;
}

}  // namespace

std::shared_ptr<SPXStaticFilterTableView> SPXStaticFilterTableView::create(
    const Rect& frame, std::weak_ptr<SPXStaticFilterTableViewDelegate> filterDelegate) {
    // The strip is its own data source and delegate through weak pointers, so it does not keep
    // itself alive. Those pointers need an owning shared_ptr, which does not exist yet inside the
    // constructor.
    auto strip = std::make_shared<SPXStaticFilterTableView>(frame);
    strip->init();
    strip->filterDelegate_ = std::move(filterDelegate);
    strip->setDataSource(std::weak_ptr<SPXFilterSelectionViewDataSource>(strip));
    strip->setDelegate(std::weak_ptr<SPXFilterSelectionViewDelegate>(strip));
    return strip;
}

SPXStaticFilterTableView::SPXStaticFilterTableView(const Rect& frame) : SPXFilterSelectionView(frame) {}

void SPXStaticFilterTableView::setCatalogue(const std::shared_ptr<SPXFilterManager>& manager) {
    // Assigned before the base class gets the manager, so a data source call made from there
    // already reads the new list.
    catalogue_ = manager;
    setFilterManager(manager);
}

bool SPXStaticFilterTableView::isRandom(std::int64_t index) const {
    return catalogue_ && catalogue_->isRandomFilter(static_cast<long>(index));
}

void SPXStaticFilterTableView::updateFilterIdWithIndex(std::int64_t index) {
    // An index outside the list leaves the previous id in place. currentFilterIndex_ is not
    // touched here; the two selection paths set it themselves just before this call.
    if (!catalogue_ || index < 0 || index >= catalogue_->numberOfFilters()) return;
    selectedFilterId_ = catalogue_->filterModelList()[static_cast<std::size_t>(index)]->filterID();
}

void SPXStaticFilterTableView::selectFilterForIndex_animated(std::int64_t index, bool animated) {
    // This check also stops selectNextFilter and selectPrevFilter at the ends: with 10 looks,
    // stepping on from 9 asks for 10 and stepping back from 0 asks for -1, and both are ignored.
    if (!catalogue_ || index < 0 || index >= catalogue_->numberOfFilters()) return;
    const bool random = isRandom(index);
    bool repeat = false;
    if (index == currentFilterIndex_) {
        // Choosing the current look again matters only when isRandom() holds for it; for other
        // looks nothing would change.
        if (!random) return;
        repeat = true;
    }
    currentFilterIndex_ = index;
    updateFilterIdWithIndex(index);
    moveToIndex_animated(index, animated);
    updateRandomFilterMark(random);
    // For such a look at position 4, the first choice sends (4, false, false) and choosing it
    // again sends (4, true, true).
    tellOwner([&](auto& d) { d.handleTapFilterThumbnail_randomFilter_skipOpacity(index, repeat, repeat); });
}

// ---- Data source and delegate ----

std::int64_t SPXStaticFilterTableView::imageScrollPickerViewNumberOfImages(SPXFilterSelectionView&) {
    return catalogue_ ? catalogue_->numberOfFilters() : 0;
}

bool SPXStaticFilterTableView::imageScrollPickerView_newMarkAtIndex(SPXFilterSelectionView&, std::int64_t index) {
    return catalogue_ && catalogue_->shouldShowNewmarkAtStaticFilterIndex(static_cast<long>(index));
}

std::optional<std::shared_ptr<platform::graphics::Image>> SPXStaticFilterTableView::imageScrollPickerView_backgroundImageAtIndex(
    SPXFilterSelectionView&, std::int64_t) {
    // The optional is engaged but holds a null image, so the caller gets an answer and not
    // nullopt.
    return std::shared_ptr<platform::graphics::Image>();
}

std::optional<std::string> SPXStaticFilterTableView::imageScrollPickerView_titleAtIndex(SPXFilterSelectionView&,
                                                                                        std::int64_t index) {
    if (!catalogue_ || index < 0 || index >= catalogue_->numberOfFilters()) return std::nullopt;
    return catalogue_->filterModelList()[static_cast<std::size_t>(index)]->filterName();
}

void SPXStaticFilterTableView::imageScrollPickerView_setImageAtContentView_imageAtIndex(
    SPXFilterSelectionView&, SPXFilterSelectionContentView& contentView, std::int64_t index) {
    applyThumbnailAtView_atFilterIndex(contentView, index);
}

void SPXStaticFilterTableView::applyThumbnailAtView_atFilterIndex(SPXFilterSelectionContentView& contentView,
                                                                  std::int64_t index) {
    auto helper = filterHelper_.lock();
    if (!helper) return;
    // Cancelled even if the cache can answer, because the cell's earlier job is no longer wanted.
    // A job already past its isCancelled() test still posts, and the id comparison at the end then
    // decides whether it may draw.
    if (auto stale = contentView.filterThumbOperation()) stale->cancel();
    const int row = static_cast<int>(index);
    if (auto cached = helper->thumbnailImageAtFilterIndex(row)) {
        contentView.imageView()->setImage(cached);
        return;
    }
    // Without a source a reused cell must not keep another look's image.
    auto unfiltered = helper->thumbnailImage();
    contentView.imageView()->setImage(unfiltered);
    if (!unfiltered) return;
    // The look is read here, on the main thread, which owns the catalogue's list: the job makes,
    // stores and shows the image of the look the cell asked for, even when the order editor
    // changes the displayed list while it is queued or running.
    const auto entry = helper->rowAtIndex(row);
    if (!entry) return;
    const auto values = helper->getFilterDetailsForSelectedRow(row);
    // Copied on the main thread so that the job does not work on the helper's own effects object;
    // null when the helper has none.
    const auto effect = helper->filterEffects() ? helper->filterEffects()->copy() : nullptr;
    std::weak_ptr<SPXImageFilterHelper> weakHelper = helper;
    std::weak_ptr<SPXFilterSelectionContentView> weakContent =
        std::static_pointer_cast<SPXFilterSelectionContentView>(contentView.shared_from_this());
    auto operation = std::make_shared<platform::dispatch::BlockOperation>();
    // The block is stored inside the operation, so capturing the operation strongly would form a
    // cycle that keeps both alive.
    std::weak_ptr<platform::dispatch::BlockOperation> weakOperation = operation;
    operation->addExecutionBlock([=] {
        auto h = weakHelper.lock();
        if (!h) return;
        auto result = h->applyThumbnailFilterWithRow(*entry, static_cast<int>(values[0]), static_cast<int>(values[1]),
                                                     static_cast<int>(values[2]), static_cast<int>(values[3]), effect);
        auto op = weakOperation.lock();
        // Tested after the render, so a cancellation that arrives meanwhile also drops the result,
        // before it is cached or shown.
        if (!op || op->isCancelled()) return;
        const bool filtered = result != nullptr;
        if (!result) result = unfiltered;
        const int filterId = entry->filterID;
        platform::dispatch::RunLoop::main().post([weakHelper, weakContent, result, filtered, filterId] {
            auto h2 = weakHelper.lock();
            if (!h2) return;
            // Stored even if the cell is gone. The unfiltered fallback is kept out of the cache,
            // since the lookup at the start would then return it and the render would not be tried
            // again.
            if (filtered) h2->setThumbnailForFilterID(result, filterId);
            auto content = weakContent.lock();
            if (!content) return;
            // The cell may have been reused meanwhile. If a job for look 12 ends when its cell
            // shows a row with look 7, the image is cached but not drawn; if look 12 merely moved
            // and the cell's present row shows it, it is drawn.
            const auto shown = h2->rowAtIndex(static_cast<int>(content->contentIndex()));
            if (shown && shown->filterID == filterId) content->imageView()->setImage(result);
        });
    });
    // Kept on the cell so that its next thumbnail request can find and cancel this job.
    contentView.setFilterThumbOperation(operation);
    helper->thumbnailOperationQueue()->addOperation(operation);
}

std::optional<bool> SPXStaticFilterTableView::imageScrollPickerView_showLoadingAtIndex(SPXFilterSelectionView&,
                                                                                       std::int64_t) {
    return false;
}

void SPXStaticFilterTableView::imageScrollPickerView_didSelectAtIndex(SPXFilterSelectionView&, std::int64_t index) {
    // Tested first so that the setting cell never becomes the current index or changes the
    // selected id.
    if (isFilterSettingCell(index)) {
        tellOwner([&](auto& d) { d.staticFilterTableViewDidTapFilterSettingButton(*this); });
        return;
    }
    const bool random = isRandom(index);
    updateRandomFilterMark(random);
    // Must be computed before currentFilterIndex_ is overwritten below. Unlike
    // selectFilterForIndex_animated, this path does not call moveToIndex_animated, and it updates
    // the random mark even when the tap is then ignored.
    const bool repeat = index == currentFilterIndex_;
    if (repeat && !random) return;
    currentFilterIndex_ = index;
    updateFilterIdWithIndex(index);
    tellOwner([&](auto& d) { d.handleTapFilterThumbnail_randomFilter_skipOpacity(index, repeat, repeat); });
}

void SPXStaticFilterTableView::imageScrollPickerViewFilterThumbLongPressBegin_pressedIndex(SPXFilterSelectionView&,
                                                                                          std::int64_t index) {
    if (index == 0 && currentFilterIndex_ == 0) return;
    tellOwner([&](auto& d) { d.handleFilterThumbLongPress(index); });
}

void SPXStaticFilterTableView::imageScrollPickerViewFilterThumbLongPressEnd_pressedIndex(SPXFilterSelectionView&,
                                                                                        std::int64_t index) {
    // Same test as at the start of the press, so an ignored press sends no end call either while
    // currentFilterIndex_ stays the same.
    if (index == 0 && currentFilterIndex_ == 0) return;
    tellOwner([&](auto& d) { d.handleFilterThumbLongPressEnd(); });
}

// ---- Order editor ----

void SPXStaticFilterTableView::filterEditTableViewControllerDidTapDoneButton_isFilterDisplayChanged(
    SPXFilterEditTableViewController*, bool isFilterDisplayChanged) {
    if (!catalogue_) return;
    if (isFilterDisplayChanged) {
        auto state = SPXCameraStatusManager::sharedInstance();
        state->swipeRandomFilterHistoryForward().clear();
        state->swipeRandomFilterHistoryBackward().clear();
        // Looks up the id held by the shared camera state, not the strip's selectedFilterId_. The
        // cleared backward history restarts with that look, or stays empty when it is no longer
        // displayed.
        const std::int64_t shown = displayedIndexOf(*catalogue_, state->selectedFilterId());
        if (shown >= 0)
            state->swipeRandomFilterHistoryBackward().push_back(
                catalogue_->filterModelList()[static_cast<std::size_t>(shown)]);
    }
    std::int64_t index = displayedIndexOf(*catalogue_, selectedFilterId_);
    // If the selected look was taken out of the list, the look with id 0 replaces it: displayed at
    // position 2, it gives 2; not displayed either, max(0, -1) gives 0.
    if (index < 0) index = std::max<std::int64_t>(0, displayedIndexOf(*catalogue_, 0));
    // Sent even when the display did not change. The strip's own index and id stay as they were;
    // the owner receives the new position and decides what to select.
    tellOwner([&](auto& d) { d.staticFilterTableViewDidReloadTableView_filterIndex(*this, index); });
}

void SPXStaticFilterTableView::filterEditTableViewControllerDidPopView(SPXFilterEditTableViewController*) {
    tellOwner([&](auto& d) { d.staticFilterTableViewDidPopView(*this); });
}

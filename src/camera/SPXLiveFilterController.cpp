/*
 * Turns filter choices into camera state and delegate notices. Restore and reset go through
 * changeFilterToModel_randomForward, which moves the menu, writes the state and notifies. A
 * thumbnail tap takes its own path, since the picker already points at the choice and new random
 * ids may be needed. The menu is built on first request, so the methods here also have to work
 * without it, and without a filter manager.
 */
#include "camera/SPXLiveFilterController.h"

#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterModel.h"
#include "foundation/SPXCameraStatusManager.h"
#include "foundation/SPXCameraViewLayout.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility.h"
#include "platform/dispatch/DispatchQueue.h"

using platform::graphics::Rect;

namespace {
// The pop-up container's panel: the menu's height less the 40-point button strip.
constexpr platform::graphics::CGFloat kToastButtonStripHeight = 40;
}  // namespace

// ---- Pop-up menu container ----

std::shared_ptr<platform::ui::View> SPXLiveFilterController::menuView() {
    if (liveFilterMenuView_) return liveFilterMenuView_;
    auto self = std::static_pointer_cast<SPXLiveFilterController>(shared_from_this());
    auto menu = SPXLiveFilterMenuView::initWithDelegate(std::weak_ptr<SPXLiveFilterMenuViewDelegate>(self));
    // Stored at once, because setFilterModelToFilterMenuView below does nothing until this member
    // is set.
    liveFilterMenuView_ = menu;
    const auto width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    menu->setFrame(Rect(0, 0, width, SPXCameraViewLayout::toastMenuHeight() - kToastButtonStripHeight));
    menu->setFilterManager(filterManager_);
    menu->lazyInit();
    // A filter may have been applied before the menu existed, so the selection is brought up to
    // date here; id 0 needs no move.
    const int selected = SPXCameraStatusManager::sharedInstance()->selectedFilterId();
    auto manager = filterManager();
    if (selected != 0 && manager) {
        if (auto model = manager->filterModelForFilterID(selected)) setFilterModelToFilterMenuView(*model);
    }
    return liveFilterMenuView_;
}

void SPXLiveFilterController::menuWillAppear() {
    if (liveFilterMenuView_ && liveFilterMenuView_->liveFilterPickerView()) liveFilterMenuView_->liveFilterPickerView()->reload();
    if (auto d = delegate()) d->liveFilterControllerWillAppearMenu(this);
}

void SPXLiveFilterController::menuDidAppear() {
    auto manager = filterManager();
    if (!manager || !liveFilterMenuView_ || !liveFilterMenuView_->liveFilterPickerView()) return;
    const int index = manager->filterIndexForFilterID(kMangaFilterId);
    // The scroll runs once: it needs the new mark and an unset flag, and the flag is set right
    // after it. The early return above leaves the flag unset, so the scroll is still due next
    // time.
    if (!manager->shouldShowNewmarkAtStaticFilterIndex(index) || SPXSettings::getMangaFilterScrollAnimationDone()) return;
    liveFilterMenuView_->liveFilterPickerView()->scrollToIndex_animated(index, true);
    SPXSettings::setMangaFilterScrollAnimationDone_isSync(true, true);
}

void SPXLiveFilterController::menuWillDisAppear() {
    updateNewMark();
    if (auto d = delegate()) d->liveFilterControllerWillDisAppearMenu(this);
}

// ---- Hub and camera ----

void SPXLiveFilterController::setFilterModelToFilterMenuView(const SPXFilterModel& model) {
    // The manager translates the filter id into a picker position. Menu and picker get the same
    // index, and tapFilterThumbnail depends on that to tell a repeated tap from a new choice.
    auto manager = filterManager();
    if (!manager || !liveFilterMenuView_) return;
    const int index = manager->filterIndexForFilterID(model.filterID());
    liveFilterMenuView_->setSelectedLiveFilterIndex(index);
    if (auto picker = liveFilterMenuView_->liveFilterPickerView()) {
        picker->moveToIndex_animated(index, true);
        picker->updateRandomFilterMark(model.isPatternFilter());
    }
}

// The three ids are written together, so changing the filter also replaces the vignetting that
// SPXLiveFXController::isFXEdited looks at.
void SPXLiveFilterController::writeState(const SPXFilterModel& model) {
    auto state = SPXCameraStatusManager::sharedInstance();
    state->setSelectedFilterId(model.filterID());
    state->setSelectedFilterPatternId(model.patternId());
    state->setSelectedVignettingId(model.vignettingId());
}

void SPXLiveFilterController::notifyChange(const std::shared_ptr<SPXFilterModel>& model, bool forward) {
    if (auto d = delegate()) d->liveFilterControllerWillChangeToFilterModel_randomForward(model, forward);
    // After the current pass: the camera applies the state once every write of this pass is in.
    auto self = std::static_pointer_cast<SPXLiveFilterController>(shared_from_this());
    // The block keeps the controller alive until it has run, but looks the delegate up only then,
    // so one removed meanwhile is not called.
    platform::dispatch::DispatchQueue::main()->async([self] {
        if (auto d = self->delegate()) d->liveFilterControllerDidChangeFilterIndex();
    });
}

void SPXLiveFilterController::changeFilterToModel_randomForward(const std::shared_ptr<SPXFilterModel>& model,
                                                                bool forward) {
    if (!model) return;
    setFilterModelToFilterMenuView(*model);
    // Written before the delegate is told, so the state already holds the new filter during the
    // will-change notice.
    writeState(*model);
    notifyChange(model, forward);
}

void SPXLiveFilterController::restoreFilterStatus(const SPXCameraStatusManager& state) {
    auto manager = filterManager();
    if (!manager) return;
    // The ids are read before changeFilterToModel_randomForward writes the state, which can be the
    // very object passed in. When the manager finds no model for the id, filter 0 is applied with
    // that model's own pattern and vignetting.
    auto model = manager->filterModelForFilterID(state.selectedFilterId());
    if (model) {
        model->setPatternId(state.selectedFilterPatternId());
        model->setVignettingId(state.selectedVignettingId());
    } else {
        model = manager->filterModelForFilterID(0);
    }
    changeFilterToModel_randomForward(model, true);
}

void SPXLiveFilterController::resetFilter() {
    auto manager = filterManager();
    // Without a manager nothing changes, the stored id included.
    if (manager) changeFilterToModel_randomForward(manager->filterModelForFilterID(0), true);
}

bool SPXLiveFilterController::isFilterEdited() const {
    // Once there is a picker its position decides, and index 0 counts as no filter.
    if (liveFilterMenuView_ && liveFilterMenuView_->liveFilterPickerView())
        return liveFilterMenuView_->liveFilterPickerView()->selectedIndex() != 0;
    // Before the menu exists a swipe or a restore may already have applied a look.
    return SPXCameraStatusManager::sharedInstance()->selectedFilterId() != 0;
}

void SPXLiveFilterController::updateNewMark() {
    if (liveFilterMenuView_ && liveFilterMenuView_->liveFilterPickerView()) liveFilterMenuView_->liveFilterPickerView()->updateNewMark();
}

void SPXLiveFilterController::updateMenuText() {
    if (liveFilterMenuView_ && liveFilterMenuView_->liveFilterPickerView()) liveFilterMenuView_->liveFilterPickerView()->reload();
}

// ---- Menu view ----

void SPXLiveFilterController::tapFilterThumbnail() {
    auto manager = filterManager();
    if (!manager || !liveFilterMenuView_ || !liveFilterMenuView_->liveFilterPickerView()) return;
    auto picker = liveFilterMenuView_->liveFilterPickerView();
    const auto index = picker->selectedIndex();
    auto model = manager->filterModelAtIndex(static_cast<long>(index));
    if (!model) return;
    const bool pattern = model->isPatternFilter();
    // The picker holds the tapped index, the menu still the applied one. With 3 applied, a tap on
    // 5 compares 5 with 3 and is a new choice; a second tap on 5 finds them equal and rerolls.
    // Without a pattern, a repeated tap ends here with no state write and no notice.
    const bool reroll = index == liveFilterMenuView_->selectedLiveFilterIndex();
    if (reroll && !pattern) return;
    liveFilterMenuView_->setSelectedLiveFilterIndex(static_cast<std::int32_t>(index));
    picker->updateRandomFilterMark(pattern);
    // A vignetting that was on stays on with a new look; off stays off.
    if (SPXCameraStatusManager::sharedInstance()->selectedVignettingId() != 0) model->nextRandomVignettingId();
    else model->setVignettingId(0);
    // A first tap keeps the model's pattern. New ids must be in the model before writeState copies
    // them.
    if (reroll) model->nextRandomPatternId();
    writeState(*model);
    notifyChange(model, true);
}

void SPXLiveFilterController::handleLongPress(std::uint64_t index) {
    // A press on the applied filter is reported as index 0, others as they are: with 4 applied, 4
    // becomes 0 and 6 stays 6. Without a menu no filter counts as applied.
    const bool applied = liveFilterMenuView_ && static_cast<std::int64_t>(index) == liveFilterMenuView_->selectedLiveFilterIndex();
    if (auto d = delegate()) d->liveFilterController_didLongpressAtIndex(this, applied ? 0 : index);
}

void SPXLiveFilterController::liveFilterMenuViewDidTapFilterSettingButton(SPXLiveFilterMenuView& menuView) {
    // Needs a menu owned by a shared pointer, as menuView makes it; the delegate is handed an
    // owning pointer in place of the reference.
    auto menu = std::static_pointer_cast<SPXLiveFilterMenuView>(menuView.shared_from_this());
    if (auto d = delegate()) d->liveFilterControllerDidTapFilterSettingButton_menuView(this, menu);
}

void SPXLiveFilterController::liveFilterMenuView_shouldHideRandomButton(SPXLiveFilterMenuView&, bool hide) {
    if (auto d = delegate()) d->liveFilterController_shouldHideRandomButton(this, hide);
}

void SPXLiveFilterController::liveFilterMenuViewDidPopView(SPXLiveFilterMenuView&) {
    if (auto d = delegate()) d->liveFilterControllerDidPopView(this);
}

/*
 * Connects the manual panel's three sliders and two buttons to a record of values kept per filter
 * id, and turns each change into a render. A slider movement writes the record first and then asks
 * the owner to render, while choosing a row goes the other way: the helper's details for that row
 * are loaded into the sliders and the row is rendered from here. Both directions depend on the
 * selected filter id and row, which handleFilterChanged_random_completion_image sets and later
 * slider writes and repeat renders reuse. The owner, helper and catalogue are locked at each use,
 * so a call to one that has gone is skipped.
 */
#include "filters/SPXStaticFilterDetailMenuView.h"

#include "editkit/SPXImageEditChangeManager.h"
#include "filters/SPXFilterManager.h"
#include "filters/SPXFilterManualRecord.h"
#include "filters/SPXFilterModel.h"
#include "filters/SPXImageFilterHelper.h"
#include "filters/SPXSkinManager+Filter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

using platform::ui::Control;

namespace {

// Drops the fraction toward zero: 12.7 gives 12, -12.7 gives -12 and -0.6 gives 0. The value must
// fit an int, since converting a larger one or NaN is undefined in C++.
int truncated(float value) { return static_cast<int>(value); }

void moveToY(const std::shared_ptr<platform::ui::View>& view, float y) {
    if (!view) return;
    auto frame = view->frame();
    frame.origin.y = y;
    view->setFrame(frame);
}

}  // namespace

// Construction takes two steps because init calls shared_from_this, which works only once a
// shared_ptr owns the object. A menu built through the constructor alone has no record and no
// handlers.
std::shared_ptr<SPXStaticFilterDetailMenuView> SPXStaticFilterDetailMenuView::create(
    const Rect& frame, std::weak_ptr<SPXStaticFilterDetailMenuViewDelegate> filterDelegate) {
    auto menu = std::make_shared<SPXStaticFilterDetailMenuView>(frame);
    menu->init(std::move(filterDelegate));
    return menu;
}

SPXStaticFilterDetailMenuView::SPXStaticFilterDetailMenuView(const Rect& frame) : SPXFilterManualView(frame) {}

void SPXStaticFilterDetailMenuView::init(std::weak_ptr<SPXStaticFilterDetailMenuViewDelegate> filterDelegate) {
    SPXFilterManualView::init();
    filterDelegate_ = std::move(filterDelegate);
    manualRecord_ = std::make_shared<SPXFilterManualRecord>();
    // The handlers capture this weak pointer, so a handler stored in one of the menu's own
    // controls doesn't keep the menu alive.
    std::weak_ptr<SPXStaticFilterDetailMenuView> weak =
        std::static_pointer_cast<SPXStaticFilterDetailMenuView>(shared_from_this());
    setExclusiveTouch(true);
    manualResetButton()->setExclusiveTouch(true);
    manualCloseButton()->setExclusiveTouch(true);
    for (const auto& slider : {brightnessSlider(), contrastSlider(), saturationSlider()}) {
        slider->setExclusiveTouch(true);
        slider->addTarget_action_forControlEvents(
            weak, "changeBCS",
            [weak](Control&, platform::ui::Event*) {
                if (auto menu = weak.lock()) menu->changeBCS();
            },
            platform::ui::kControlEventValueChanged);
        slider->addTarget_action_forControlEvents(
            weak, "endUpdateBCS",
            [weak](Control&, platform::ui::Event*) {
                if (auto menu = weak.lock()) menu->endUpdateBCS();
            },
            platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
    }
    manualResetButton()->addTarget_action_forControlEvents(
        weak, "tapManualResetButton",
        [weak](Control&, platform::ui::Event*) {
            if (auto menu = weak.lock()) menu->tapManualResetButton();
        },
        platform::ui::kControlEventTouchUpInside);
    manualCloseButton()->addTarget_action_forControlEvents(
        weak, "tapManualCloseButton",
        [weak](Control&, platform::ui::Event*) {
            if (auto menu = weak.lock()) menu->tapManualCloseButton();
        },
        platform::ui::kControlEventTouchUpInside);
    bringSubviewToFront(manualCloseButton());
    bringSubviewToFront(manualResetButton());
    manualCloseButton()->setHidden(false);
    manualResetButton()->setHidden(false);
}

void SPXStaticFilterDetailMenuView::changeBCS() {
    sendSubviewToBack(manualCloseButton());
    sendSubviewToBack(manualResetButton());
    // The record must be written before applyBCS below, because the owner renders from the record
    // and would otherwise draw the previous values.
    updateBcsHistory();
    platform::foundation::NotificationCenter::defaultCenter().post(kResetButtonDisabledNotification);
    tellOwner([](auto& d) { d.applyBCS(); });
}

void SPXStaticFilterDetailMenuView::endUpdateBCS() {
    bringSubviewToFront(manualCloseButton());
    bringSubviewToFront(manualResetButton());
    platform::foundation::NotificationCenter::defaultCenter().post(kResetButtonEnabledNotification);
}

// Writes all three sliders even when only one moved, under the filter id and not the row.
// selectedFilterId_ must therefore already belong to the look on show, or the values land under
// another look.
void SPXStaticFilterDetailMenuView::updateBcsHistory() {
    manualRecord_->brightnessDic()[selectedFilterId_] = brightnessSlider()->value();
    manualRecord_->contrastDic()[selectedFilterId_] = contrastSlider()->value();
    manualRecord_->saturationDic()[selectedFilterId_] = saturationSlider()->value();
}

void SPXStaticFilterDetailMenuView::tapManualResetButton() {
    if (!isResetButtonEnabled()) return;
    TapsyTracker::didClickWithAreaId_action("cmr_flt", "manualmodereset");
    // Zeroing the sliders first lets updateBcsHistory copy the zeros into the record, so the
    // render requested last reads them. Only the selected filter id is reset; other looks keep
    // their values.
    updateBcsSliderWithBirghtness_contrast_saturation(0, 0, 0);
    updateBcsHistory();
    tellOwner([](auto& d) { d.applyBCS(); });
}

void SPXStaticFilterDetailMenuView::tapManualCloseButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_flt", "manualmodeoff");
    tellOwner([](auto& d) { d.showManualMenu_animated(false, true); });
}

// Tests the sliders, not the record. A kept brightness of 0.6 is loaded as 0 and so counts as
// unchanged, while a slider standing at 0.6 during a drag counts as changed.
bool SPXStaticFilterDetailMenuView::isBcsChanged() const {
    return brightnessSlider()->value() != 0 || contrastSlider()->value() != 0 || saturationSlider()->value() != 0;
}

void SPXStaticFilterDetailMenuView::updateManualCloseButton() {
    if (isBcsChanged())
        SPXSkinManager::setEditFXButtonDetailPopButtonCloseChanged(manualCloseButton());
    else
        SPXSkinManager::setEditFXButtonDetailPopButtonClose(manualCloseButton());
}

// Reads the row's details afresh from the helper on each call, so the render follows the kept
// values and not the slider positions. If the helper is gone it returns without calling the
// completion.
void SPXStaticFilterDetailMenuView::renderRow(std::uint32_t row, ImageCompletion completion, const ImagePtr& image,
                                              bool showProgress) {
    auto helper = filterHelper_.lock();
    if (!helper) return;
    const auto details = helper->getFilterDetailsForSelectedRow(static_cast<int>(row));
    // Holds its own copy of the completion, so a render without an image is reported through the
    // same callback, with null. An empty completion is allowed.
    auto noImage = [completion] {
        if (completion) completion(nullptr);
    };
    helper->applyFilterWithIndex_completion(static_cast<int>(row), truncated(details[0]), truncated(details[1]),
                                            truncated(details[2]), static_cast<int>(details[3]), completion, image,
                                            showProgress, showProgress, noImage);
}

void SPXStaticFilterDetailMenuView::handleFilterChanged_random_completion_image(std::uint32_t row, bool random,
                                                                               ImageCompletion completion,
                                                                               const ImagePtr& image) {
    // Kept so that applyOutFocusVignetting can render the same row again later.
    selectedFilterIndexForManual_ = row;
    auto manager = filterManager_.lock();
    auto model = manager ? manager->filterModelAtIndex(static_cast<long>(row)) : nullptr;
    // Set before the sliders are loaded, so the next slider write goes to this look. Without a
    // catalogue or a model for the row, the previous id stays.
    if (model) selectedFilterId_ = model->filterID();
    if (auto helper = filterHelper_.lock()) {
        const auto details = helper->getFilterDetailsForSelectedRow(static_cast<int>(row));
        updateBcsSliderWithBirghtness_contrast_saturation(static_cast<float>(truncated(details[0])),
                                                          static_cast<float>(truncated(details[1])),
                                                          static_cast<float>(truncated(details[2])));
    }
    // Must follow the slider load, since the button's look is chosen from the slider values.
    updateManualCloseButton();
    // The new pattern is drawn before renderRow, which fetches the details again. Other looks
    // ignore the random flag.
    if (random && model && model->isPatternFilter()) model->nextRandomPatternId();
    if (!isHidden()) {
        moveToY(bcsMenuView(), 76);
        moveToY(manualResetButton(), 42);
        moveToY(manualCloseButton(), 42);
    }
    renderRow(row, std::move(completion), image, true);
}

void SPXStaticFilterDetailMenuView::applyOutFocusVignetting(ImageCompletion completion) {
    renderRow(selectedFilterIndexForManual_, std::move(completion), nullptr, false);
}

void SPXStaticFilterDetailMenuView::saveChangeManagerStatus(SPXImageEditChangeManager& changeManager) const {
    changeManager.filterBrightness = brightnessSlider()->value();
    changeManager.filterContrast = contrastSlider()->value();
    changeManager.filterSaturation = saturationSlider()->value();
}

// One differing value is enough. Only the slider values are compared, so switching from a look
// saved at 10, 0, 0 to another also at 10, 0, 0 reads as unchanged here.
bool SPXStaticFilterDetailMenuView::isImageChanged(const SPXImageEditChangeManager& changeManager) const {
    return brightnessSlider()->value() != changeManager.filterBrightness ||
           contrastSlider()->value() != changeManager.filterContrast ||
           saturationSlider()->value() != changeManager.filterSaturation;
}

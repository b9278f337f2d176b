/*
 * Builds help bubbles, puts them on the sender's view and remembers which one is showing. A
 * request passes the mode check, then a bubble is created, placed, measured and handed to
 * presentTooltipView_sender, which hides the previous bubble and records the new one. The record
 * is cleared either by dismissTooltip or by the bubble's own report when its fade-out is over. The
 * lock guards that record.
 */
#include "beauty/SPXBeautyTooltip.h"

#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXTooltipManager.h"

std::shared_ptr<SPXBeautyTooltip> SPXBeautyTooltip::sharedObject() {
    // A local static is initialised once, even with several threads calling, and this reference
    // keeps the presenter alive until the program ends.
    static const std::shared_ptr<SPXBeautyTooltip> shared = std::make_shared<SPXBeautyTooltip>();
    return shared;
}

void SPXBeautyTooltip::presentModeType_sender_positionFromSender_align_exceptView(
    SPXBeautyTooltipModeType mode, const std::shared_ptr<platform::ui::View>& sender, platform::graphics::Point position,
    SPXBeautyTooltipAlign align, const std::shared_ptr<platform::ui::View>& exceptView) {
    // These checks come before exceptView is disabled, because it is a bubble that enables it
    // again and a refused request makes none.
    if (!sender || !SPXTooltipManager::isAvailableBeautyTooltipModeType(mode)) return;
    if (exceptView) exceptView->setUserInteractionEnabled(false);
    auto view = createTooltipViewModeType(mode);
    view->setPositionFromSender(position);
    view->setTooltipAlign(align);
    view->setExceptView(exceptView);
    // The refresh computes the frame from the text, position and alignment, so it has to follow
    // the setters above.
    view->viewRefresh();
    presentTooltipView_sender(view, sender);
}

std::shared_ptr<SPXBeautyTooltipView> SPXBeautyTooltip::createTooltipViewModeType(SPXBeautyTooltipModeType mode) {
    // The mode number is the index here, so the order of the keys matters. Adding a mode means
    // adding its key and raising the upper bound of 8 below.
    static const char* keys[] = {"beauty_touch_tooltip_slimming",
                                 "beauty_touch_tooltip_big_eyes",
                                 "beauty_touch_tooltip_volume_up",
                                 "beauty_touch_tooltip_small_nose",
                                 "beauty_touch_tooltip_blemish",
                                 "beauty_touch_tooltip_dark_circle",
                                 "beauty_face_detection_fail_description_popup",
                                 "beauty_tooltip_photo_translatable",
                                 "beauty_tooltip_guide_original_photo_view"};
    auto view = SPXBeautyTooltipView::create();
    view->setDelegate(std::weak_ptr<SPXBeautyTooltipViewDelegate>(
        std::static_pointer_cast<SPXBeautyTooltip>(shared_from_this())));
    view->setTooltipModeType(mode);
    // The bubble starts transparent because show() fades it in.
    view->setAlpha(0);
    view->setTooltipText(mode >= 0 && mode <= 8 ? SPXLocalizedString(keys[mode]) : std::string());
    return view;
}

void SPXBeautyTooltip::presentTooltipView_sender(const std::shared_ptr<SPXBeautyTooltipView>& view,
                                                 const std::shared_ptr<platform::ui::View>& sender) {
    if (!view || !sender) return;
    sender->addSubview(view);
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // immediateHide does not call the delegate, so the record is replaced here by hand.
        if (displaying_) displaying_->immediateHide();
        displaying_ = view;
    }
    view->show();
}

void SPXBeautyTooltip::dismissTooltip() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (!displaying_) return;
    displaying_->immediateHide();
    displaying_ = nullptr;
}

bool SPXBeautyTooltip::isTooltipDisplayed() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A bubble that is fading out still counts as displayed, since its report comes only when the
    // fade is over.
    return displaying_ != nullptr;
}

std::shared_ptr<SPXBeautyTooltipView> SPXBeautyTooltip::displayingTooltipView() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    return displaying_;
}

void SPXBeautyTooltip::beautyTooltipView_willDismiss(SPXBeautyTooltipView& view, bool) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (displaying_.get() == &view) displaying_ = nullptr;
}

#include "collage/SPXCollageGridDetailMenuView.h"

#include <cmath>

#include "editor/SPXImageEditContext.h"
#include "editor/SPXImageEditViewDelegate.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Control.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

void SPXCollageGridDetailMenuView::initView() {
    const float p = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    std::weak_ptr<SPXCollageGridDetailMenuView> weak =
        std::static_pointer_cast<SPXCollageGridDetailMenuView>(shared_from_this());
    const auto make = [&](std::int64_t tag, float y) {
        auto slider = SPXPinSlider::create({31, y, p - 131, 22});
        slider->setSliderStyle(1);
        slider->setTag(tag);
        slider->setBackgroundColor(platform::graphics::Color::clear());
        slider->setMinimumValue(0);
        slider->setMaximumValue(100);
        slider->setValue(0);
        slider->setDataSource(std::static_pointer_cast<SPXPinSliderDataSource>(weak.lock()));
        slider->setDelegate(std::static_pointer_cast<SPXPinSliderDelegate>(weak.lock()));
        std::weak_ptr<SPXPinSlider> weakSlider = slider;
        slider->addTarget_action_forControlEvents(
            shared_from_this(), "handleTouchSlider:",
            [weak, weakSlider](platform::ui::Control&, platform::ui::Event*) {
                const auto self = weak.lock();
                const auto target = weakSlider.lock();
                if (self && target) self->handleTouchSlider_isCheckImageChanged(*target, true);
            },
            platform::ui::kControlEventValueChanged);
        SPXSkinManager::setBeautyEditSliderImage(slider);
        SPXSkinManager::setSliderThumbWithSlider(slider);
        addSubview(slider);
        return slider;
    };
    borderWidthSlider_ = make(kBorderWidthTag, 9);
    outsideBorderWidthSlider_ = make(kOutsideBorderWidthTag, 42);
    roundnessSlider_ = make(kRoundnessTag, 75);
}

void SPXCollageGridDetailMenuView::handleTouchSlider_isCheckImageChanged(SPXPinSlider& slider, bool check) {
    const auto target = delegate_.lock();
    if (!target) return;
    const float v = slider.value();
    switch (slider.tag()) {
        case kBorderWidthTag: target->gridDetailMenuView_didChangedGridBorderWidth(*this, v * 40 / 100); break;
        case kOutsideBorderWidthTag: target->gridDetailMenuView_didChangedGridOutsideBorderWidth(*this, v * 40 / 100); break;
        case kRoundnessTag: target->gridDetailMenuView_didChangedGridRoundnessWidth(*this, v * 60 / 100); break;
        default: return;
    }
    if (!check) return;
    const auto context = editContext();
    if (auto editor = context ? context->editViewDelegate() : nullptr) editor->checkSaveImageChanged();
}

void SPXCollageGridDetailMenuView::resetSliders() {
    if (!borderWidthSlider_) return;
    // 12.5 (a 5-point border) and 35/3 (a 7-point roundness), rounded half away from zero.
    roundnessSlider_->setValue(12);
    borderWidthSlider_->setValue(13);
    outsideBorderWidthSlider_->setValue(0);
    handleTouchSlider_isCheckImageChanged(*roundnessSlider_, false);
    handleTouchSlider_isCheckImageChanged(*borderWidthSlider_, false);
    handleTouchSlider_isCheckImageChanged(*outsideBorderWidthSlider_, false);
}

bool SPXCollageGridDetailMenuView::isResetSlidersValue() const {
    if (!borderWidthSlider_) return true;
    return std::round(borderWidthSlider_->value()) == 13 && outsideBorderWidthSlider_->value() == 0 &&
           std::round(roundnessSlider_->value()) == 12;
}

std::optional<std::string> SPXCollageGridDetailMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    const char* key = slider.tag() == kBorderWidthTag          ? "collage_border"
                      : slider.tag() == kOutsideBorderWidthTag ? "collage_outside_border"
                                                               : "collage_roundness";
    return SPXLocalizedString(key) + " " + std::to_string(static_cast<long>(std::round(slider.value()))) + "%";
}

void SPXCollageGridDetailMenuView::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) {
    if (!ended) return;
    const char* action = slider.tag() == kBorderWidthTag          ? "gridslider"
                         : slider.tag() == kOutsideBorderWidthTag ? "outframeslider"
                                                                  : "angleslider";
    TapsyTracker::didClickWithAreaId_action("clg_fcd", action);
}

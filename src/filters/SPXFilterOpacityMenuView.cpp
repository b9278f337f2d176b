/*
 * Builds a bar with a single slider and turns the slider's control events into calls on a weakly
 * held delegate. A value change asks the delegate to apply the opacity; a touch-up inside is first
 * tracked and then asks it to save. Neither call carries the value. Instances come from create(),
 * because the slider exists only once init() has run and the tooltip methods use it without a null
 * check.
 */
#include "filters/SPXFilterOpacityMenuView.h"

#include "filters/SPXSkinManager+Filter.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

using platform::graphics::Rect;
using platform::ui::Control;

std::shared_ptr<SPXFilterOpacityMenuView> SPXFilterOpacityMenuView::create(
    const Rect& frame, std::weak_ptr<SPXFilterOpacityMenuViewDelegate> filterOpacityDelegate) {
    auto bar = std::make_shared<SPXFilterOpacityMenuView>(frame);
    bar->filterOpacityDelegate_ = std::move(filterOpacityDelegate);
    // init() calls shared_from_this(), which works only once a shared_ptr owns the object, so it
    // runs here and not in the constructor.
    bar->init();
    return bar;
}

SPXFilterOpacityMenuView::SPXFilterOpacityMenuView(const Rect& frame) : View(frame) {}

void SPXFilterOpacityMenuView::init() {
    const float w = frame().width();
    const float h = frame().height();
    // In a 320 x 100 bar the slider lies at (40, 66) and is 240 x 23, which leaves 40 points on
    // either side and 11 below.
    opacitySlider_ = SPXPinSlider::create(Rect(40, h - 34, w - 80, 23));
    opacitySlider_->setSliderStyle(1);
    opacitySlider_->setAutoDismissDelay(1);
    opacitySlider_->setPinFrameXYInset(platform::graphics::Size{0, 4});
    opacitySlider_->setBackgroundColor(platform::graphics::Color::clear());
    opacitySlider_->setMinimumValue(0);
    opacitySlider_->setMaximumValue(100);
    opacitySlider_->setValue(100);
    opacitySlider_->setAdjustValue(100);
    opacitySlider_->setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Left);
    opacitySlider_->setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Top);
    opacitySlider_->setContentMode(platform::ui::ContentMode::Center);
    opacitySlider_->setOpaque(false);

    // The bar owns the slider, so handlers that held the bar strongly would keep the two alive
    // through each other. With a weak pointer a late event finds nothing and does nothing.
    std::weak_ptr<SPXFilterOpacityMenuView> weak = std::static_pointer_cast<SPXFilterOpacityMenuView>(shared_from_this());
    opacitySlider_->addTarget_action_forControlEvents(
        weak, "handleOpacitySliderChange:",
        [weak](Control&, platform::ui::Event*) {
            if (auto bar = weak.lock()) bar->handleOpacitySliderChange();
        },
        platform::ui::kControlEventValueChanged);
    opacitySlider_->addTarget_action_forControlEvents(
        weak, "handleOpacitySliderTouchUpInside:",
        [weak](Control&, platform::ui::Event*) {
            if (auto bar = weak.lock()) bar->handleOpacitySliderTouchUpInside();
        },
        platform::ui::kControlEventTouchUpInside);
    SPXSkinManager::setEditFXOpacitySlider(opacitySlider_);
    addSubview(opacitySlider_);
}

void SPXFilterOpacityMenuView::updateTooltip_opacityValue(const std::string& filterName, float opacityValue) {
    filterName_ = filterName;
    opacitySlider_->updatePopupView_opacityValue(filterName, opacityValue);
}

void SPXFilterOpacityMenuView::showTooltip() { opacitySlider_->showTooltip(); }
void SPXFilterOpacityMenuView::hideTooltip() { opacitySlider_->hideTooltip(); }

void SPXFilterOpacityMenuView::handleOpacitySliderChange() {
    if (auto d = filterOpacityDelegate_.lock()) d->applyOpacity();
}

void SPXFilterOpacityMenuView::handleOpacitySliderTouchUpInside() {
    // The click is tracked even when the delegate is already gone.
    TapsyTracker::didClickWithAreaId_action("cmr_flt", "filteropacity");
    if (auto d = filterOpacityDelegate_.lock()) d->saveOpacity();
}

std::shared_ptr<platform::ui::View> SPXFilterOpacityMenuView::hitTest_withEvent(platform::graphics::Point point,
                                                                               platform::ui::Event* event) {
    auto hit = View::hitTest_withEvent(point, event);
    // Only a hit on the bar itself becomes null; a hit on the slider or a view inside it is
    // returned unchanged.
    return hit.get() == this ? nullptr : hit;
}

/*
 * Keeps three things in step while a frame's colours are edited: the slider positions, the values
 * the effect manager holds under the frame's name, and the overlay the owner shows.
 * updateFrameManualUI loads stored values into the sliders. A slider move then goes through
 * changeBHST, which stores the positions and asks the helper for a filtered picture that reaches
 * the owner through the delegate. The selected name is set separately and must be in place for
 * moves to be stored. Delegate and helper are held weakly, so each use locks them first.
 */
#include "frames/SPXFrameDetailMenuView.h"

#include <cmath>

#include "catalogue/SPXCamFrameModels.h"
#include "filters/SPXImageManualHelper.h"
#include "frames/SPXFrameEffectManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"

using platform::ui::Control;
using platform::ui::Event;

// initPanel() is virtual and uses shared_from_this(), neither of which works as needed inside a
// constructor, hence the second step. A subclass needs a factory of its own that does the same.
std::shared_ptr<SPXFrameDetailMenuView> SPXFrameDetailMenuView::create(const Rect& frame,
                                                                       std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                                                                       const std::shared_ptr<SPXFrameEffectManager>& effects,
                                                                       bool liveFrame) {
    auto panel = std::make_shared<SPXFrameDetailMenuView>(frame, std::move(delegate), effects, liveFrame);
    panel->initPanel();
    return panel;
}

SPXFrameDetailMenuView::SPXFrameDetailMenuView(const Rect& frame, std::weak_ptr<SPXFrameDetailMenuViewDelegate> delegate,
                                               const std::shared_ptr<SPXFrameEffectManager>& effects, bool liveFrame)
    : SPXImageManualView(frame), frameDelegate_(std::move(delegate)), frameEffectManager_(effects), isLiveFrameMode_(liveFrame) {}

void SPXFrameDetailMenuView::initPanel() {
    // Comes first because the sliders are used below without a null check and so must exist by
    // then.
    init();
    std::weak_ptr<SPXFrameDetailMenuView> weak = std::static_pointer_cast<SPXFrameDetailMenuView>(shared_from_this());
    // Exclusive touch on the panel, sliders and buttons keeps two of them from being worked at the
    // same time, for example Reset during a drag.
    setExclusiveTouch(true);
    const std::pair<SliderPtr, std::int64_t> sliders[] = {
        {brightnessSlider(), kBrightnessTag}, {hueSlider(), kHueTag}, {saturationSlider(), kSaturationTag},
        {transparencySlider(), kTransparencyTag}};
    for (const auto& [slider, tag] : sliders) {
        slider->setExclusiveTouch(true);
        slider->setTag(tag);
        slider->addTarget_action_forControlEvents(
            weak, "changeBHST", [weak](Control&, Event*) {
                if (auto panel = weak.lock()) panel->changeBHST();
            },
            platform::ui::kControlEventValueChanged);
        // Bound to release both inside and outside, since a finger often drifts off the slider
        // before it lifts.
        slider->addTarget_action_forControlEvents(
            weak, "endUpdateBHST:", [weak](Control& control, Event*) {
                static const char* names[] = {"brightness", "hue", "saturation", "transparency"};
                // Turns the tag into a position in names: 100 gives 0 for brightness, 400 gives 3
                // for transparency. The tags and the order of names must change together; the
                // range check keeps a foreign tag from reading past the array.
                const auto index = control.tag() / 100 - 1;
                if (index >= 0 && index < 4) TapsyTracker::didClickWithAreaId_action("cmr_frd", names[index]);
                auto panel = weak.lock();
                if (!panel) return;
                if (const auto& close = panel->manualCloseButton()) panel->bringSubviewToFront(close);
                if (const auto& reset = panel->manualResetButton()) panel->bringSubviewToFront(reset);
            },
            platform::ui::kControlEventTouchUpInside | platform::ui::kControlEventTouchUpOutside);
    }
    // Either button may be missing and is then skipped. Calling through the member pointer still
    // dispatches virtually, so a subclass's override of the tap method is the one that runs.
    auto bind = [&](const ButtonPtr& button, const char* selector, void (SPXFrameDetailMenuView::*action)()) {
        if (!button) return;
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(
            weak, selector, [weak, action](Control&, Event*) {
                if (auto panel = weak.lock()) ((*panel).*action)();
            },
            platform::ui::kControlEventTouchUpInside);
        button->setHidden(false);
        bringSubviewToFront(button);
    };
    bind(manualCloseButton(), "tapFrameManualCloseButton", &SPXFrameDetailMenuView::tapFrameManualCloseButton);
    bind(manualResetButton(), "tapFrameManualResetButton", &SPXFrameDetailMenuView::tapFrameManualResetButton);
}

void SPXFrameDetailMenuView::updateFrameManualUI(const std::optional<std::string>& name) {
    const auto v = frameEffectManager_->effectAtName(name);
    // Stored values run hue, saturation, transparency, brightness, while this call takes
    // brightness first. Stored {10.7, -4.6, 20, 3} sets brightness 3, hue 10, saturation -4 and
    // transparency 20, as trunc cuts towards zero.
    updateSliderWithBrightness_hue_saturation_transparency(std::trunc(v[3]), std::trunc(v[0]), std::trunc(v[1]), std::trunc(v[2]));
    // Has to follow the slider update, because isFrameManualChanged reads the sliders and not the
    // stored values.
    if (auto delegate = frameDelegate_.lock()) delegate->handleFrameManualButton(isFrameManualChanged(name));
    updateFrameManualCloseButton(name);
}

// Makes the same catalogue lookup as the effect manager's fallback, so both agree on a frame's
// default.
float SPXFrameDetailMenuView::defaultTransparency(const std::optional<std::string>& name) {
    auto frame = name ? SPXCamFrameListV4::getFrameWithName(*name) : nullptr;
    return frame ? static_cast<float>(frame->transparency) : 0.0f;
}

// Three sliders are neutral at 0, but transparency is compared with the frame's own default. For a
// default of 30, the positions 0, 0, 0, 30 count as unchanged and all zeros count as changed.
bool SPXFrameDetailMenuView::isFrameManualChanged(const std::optional<std::string>& name) const {
    if (brightnessSlider()->value() != 0 || hueSlider()->value() != 0 || saturationSlider()->value() != 0) return true;
    return transparencySlider()->value() != defaultTransparency(name);
}

// Judges by the sliders, so callers must set them first. In this class it runs on load and on
// reset, not on each slider move.
void SPXFrameDetailMenuView::updateFrameManualCloseButton(const std::optional<std::string>& name) {
    const auto& button = manualCloseButton();
    if (!button) return;
    const bool changed = isFrameManualChanged(name);
    button->setSelected(changed);
    if (changed)
        SPXSkinManager::setCommonBottomPopupBGCloseIconChanged(button);
    else
        SPXSkinManager::setCommonBottomPopupBGCloseIcon(button);
}

// The order of the four values must match the one updateFrameManualUI reads back. With no selected
// name there is nothing to store them under, and the move affects the picture alone.
void SPXFrameDetailMenuView::updateFrameManualHistory() {
    if (!selectedFrameNameForManual_) return;
    frameEffectManager_->updateEffectAtName_withValues(
        *selectedFrameNameForManual_,
        {hueSlider()->value(), saturationSlider()->value(), transparencySlider()->value(), brightnessSlider()->value()});
}

void SPXFrameDetailMenuView::changeBHST() {
    // While a slider moves the buttons lie under the rest of the panel; letting go brings them back.
    if (const auto& close = manualCloseButton()) sendSubviewToBack(close);
    if (const auto& reset = manualResetButton()) sendSubviewToBack(reset);
    // Stored before the notification goes out, so an observer that asks the effect manager finds
    // the new values.
    updateFrameManualHistory();
    platform::foundation::NotificationCenter::defaultCenter().post(kResetButtonDisabledNotification);
    applyBHST();
}

// Without a helper or an original picture no request is made and the delegate isn't called, so the
// owner keeps what it shows.
void SPXFrameDetailMenuView::applyBHST() {
    auto helper = manualHelper_.lock();
    if (!helper || !helper->originalImage()) return;
    // Transparency is not filtered into the picture. It is read now and travels with the request,
    // so the owner gets a picture and transparency from the same slider positions even if the
    // sliders have moved on since. The cast drops fractions: 45.8 becomes 45.
    const auto t = static_cast<std::int32_t>(transparencySlider()->value());
    std::weak_ptr<SPXFrameDetailMenuView> weak = std::static_pointer_cast<SPXFrameDetailMenuView>(shared_from_this());
    helper->applyBrightness_hue_saturation_completion(
        static_cast<std::int32_t>(brightnessSlider()->value()), static_cast<std::int32_t>(hueSlider()->value()),
        static_cast<std::int32_t>(saturationSlider()->value()), [weak, t](const ImagePtr& image) {
            auto panel = weak.lock();
            if (!panel) return;
            if (auto delegate = panel->frameDelegate_.lock()) delegate->handleFrameFilteredImage_transparency(image, t);
        });
}

// Filters a picture given by the caller and returns the result directly, leaving the sliders and
// the delegate out of it. Without a helper the input comes back unchanged.
SPXFrameDetailMenuView::ImagePtr SPXFrameDetailMenuView::getFilteredImage_Brightness_hue_saturation(const ImagePtr& image,
                                                                                                  std::int32_t brightness,
                                                                                                  std::int32_t hue,
                                                                                                  std::int32_t saturation) {
    auto helper = manualHelper_.lock();
    return helper ? helper->applyBrightness_hue_saturation_image(brightness, hue, saturation, image) : image;
}

// Supplies the picture that applyBHST filters; until the helper has one, slider moves yield no
// overlay.
void SPXFrameDetailMenuView::addManualHelper(const ImagePtr& image) {
    if (auto helper = manualHelper_.lock()) helper->setOriginalImage(image);
}

void SPXFrameDetailMenuView::clearHelper() {
    if (auto helper = manualHelper_.lock()) helper->clearHelper();
}

// The order matters: the sliders go to the defaults first, because storing and the close button
// both read them. The defaults are stored as an entry of their own, {0, 0, t0, 0}. No filtering is
// requested here; the owner is given t0 and restores the overlay itself.
void SPXFrameDetailMenuView::tapFrameManualResetButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_frd", "resetbutton");
    const float t0 = defaultTransparency(selectedFrameNameForManual_);
    updateSliderWithBrightness_hue_saturation_transparency(0, 0, 0, t0);
    updateFrameManualHistory();
    updateFrameManualCloseButton(selectedFrameNameForManual_);
    if (auto delegate = frameDelegate_.lock()) delegate->handleFrameManualResetButton(t0);
}

void SPXFrameDetailMenuView::tapFrameManualCloseButton() {
    TapsyTracker::didClickWithAreaId_action("cmr_frd", "detailclosebutton");
    // The one place in this panel that writes to disk. The panel closes whatever the outcome, and
    // after a failed save the changes stay pending in the effect manager for the next one.
    frameEffectManager_->saveFrameEffectValues();
    if (auto delegate = frameDelegate_.lock()) delegate->showFrameManualMenu_animated(false, true);
}

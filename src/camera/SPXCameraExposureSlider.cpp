/*
 * Runs an upright exposure slider whose stored position and reported exposure differ by a dead
 * band around zero. Dragging and control events change value(); adjustedExposureValue turns it
 * into the exposure sent to the delegate, and refreshWithLiveExposureValue goes the other way,
 * from a camera reading to a position. Thumb, label and track colours all depend on whether
 * value() is exactly 0, so snapping to zero has to come before redrawing. Touches show the slider
 * opaque, and release schedules its fading again through the base class.
 */
#include "camera/SPXCameraExposureSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "camera/SPXCameraSliderTrack.h"
#include "foundation/SPXSettings.h"
#include "foundation/SPXUtility+View.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager.h"
#include "skin/SPXSkinModel.h"
#include "stats/TapsyTracker.h"

namespace {

using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::ui::Transform3D;
using platform::ui::View;

constexpr float kHalfPi = 1.57079632679489661923f;
constexpr std::uint32_t kAccentColorKey = 6;
constexpr const char* kThumbImage = "seek_exposure";


}  // namespace

std::shared_ptr<SPXCameraExposureSlider> SPXCameraExposureSlider::create(const platform::graphics::Rect& frame) {
    // initView calls shared_from_this, which needs an owning shared_ptr, so it runs after
    // make_shared and not in the constructor.
    auto slider = std::make_shared<SPXCameraExposureSlider>(frame);
    slider->initView();
    return slider;
}

SPXCameraExposureSlider::SPXCameraExposureSlider(const platform::graphics::Rect& frame) : SPXCameraFadingSlider(frame, 0.5, "hideExposureSliderAnimation") {}

void SPXCameraExposureSlider::initView() {
    setBackgroundColor(Color::clear());
    setMinimumValue(kMinimumValue);
    setMaximumValue(kMaximumValue);
    setValue(0);
    setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
    setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Center);
    setContentMode(platform::ui::ContentMode::Center);
    setOpaque(false);
    setUserInteractionEnabled(false);
    // The quarter-turn stands a horizontal slider upright. Bounds and the thumb position stay in
    // unrotated coordinates, where x runs along the track.
    layer()->setTransform(Transform3D::makeRotation(-kHalfPi, 0, 0, 1));
    if (SPXSettings::exposureViewMode() == 1) {
        deactivateAfterDelay();
    } else {
        hideSliderAnimated(false);
    }

    // The handlers are stored in the slider itself, so they capture a weak pointer; a shared one
    // would form a cycle and keep the slider alive.
    std::weak_ptr<SPXCameraExposureSlider> weak = std::static_pointer_cast<SPXCameraExposureSlider>(shared_from_this());
    auto on = [&](const char* selector, unsigned events, void (SPXCameraExposureSlider::*handler)()) {
        addTarget_action_forControlEvents(weak, selector, [weak, handler](platform::ui::Control&, platform::ui::Event*) {
            if (auto self = weak.lock()) ((*self).*handler)();
        }, events);
    };
    on("handleTouchDown:", platform::ui::kControlEventTouchDown, &SPXCameraExposureSlider::handleTouchDown);
    on("handleTouchUpInside:", platform::ui::kControlEventTouchUpInside, &SPXCameraExposureSlider::handleTouchUpInside);
    on("handleTouchUpOutside:", platform::ui::kControlEventTouchUpOutside, &SPXCameraExposureSlider::handleTouchUpOutside);
    on("handleValueChanged:", platform::ui::kControlEventValueChanged, &SPXCameraExposureSlider::handleValueChanged);

    thumbCenterX_ = 113.4f;
    valueLabel_ = std::make_shared<platform::ui::Label>(platform::graphics::Rect());
    valueLabel_->setBackgroundColor(Color::clear());
    valueLabel_->setFont(platform::graphics::Font::systemFontOfSize(14));
    valueLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    // Turns the label back by the same quarter so its text reads level inside the rotated slider.
    valueLabel_->layer()->setTransform(Transform3D::makeRotation(kHalfPi, 0, 0, 1));
    addSubview(valueLabel_);
    // Must follow the creation of valueLabel_, which updateViewColor dereferences.
    updateViewColor();
}

bool SPXCameraExposureSlider::shouldHide() const {
    // With no delegate the answer is false.
    auto target = delegate();
    return target && target->exposureSliderShouldHide();
}

// ---- Values ----

float SPXCameraExposureSlider::adjustedExposureValue() {
    // Truncates to tenths, then takes 0.1 off the magnitude to close the dead band: a position of
    // 1.37 becomes 1.3 and reports 1.2, while 0.2 reports 0.1. Truncated positions strictly
    // between -0.2 and 0.2 report 0 and also move the stored value to 0, so this getter can change
    // the slider.
    const float x = std::trunc(value() * 10.0f) / 10.0f;
    if (x > -0.2f && x < 0.2f) {
        setValue(0);
        return 0;
    }
    return x >= 0.2f ? x - 0.1f : x + 0.1f;
}

void SPXCameraExposureSlider::refreshWithLiveExposureValue(float exposure) {
    double e = exposure;
    // Reverses adjustedExposureValue: 0.1 restores the dead band and 0.05 makes the truncation
    // below round to the nearest tenth. A reading of 0.5 becomes 0.65, is stored as 0.6, and the
    // label shows +0.5 again.
    if (e > 0) e += 0.15;
    if (e < 0) e -= 0.15;
    setValue(static_cast<float>(std::trunc(e * 10.0) / 10.0));
    updateThumbCenterX();
    // Comes before redrawTrack because it may snap the value to 0, which changes the colours.
    updateValueLabel();
    redrawTrack();
}

void SPXCameraExposureSlider::changeSliderValueWithDistance(float distance) {
    // As the slider is turned, the height of its frame is the track length on screen.
    const float length = frame().size.height;
    float v = startValue_;
    // The distance counts from startValue_, not from the last call, so repeated calls don't add
    // up. Half the length moves the value by half the range; a zero length leaves startValue_ and
    // avoids the division.
    if (length > 0) v += (maximumValue() - minimumValue()) * distance / length;
    v = std::clamp(v, minimumValue(), maximumValue());
    setValue(v > -0.2f && v < 0.2f ? 0 : v);
    handleValueChanged();
}

float SPXCameraExposureSlider::xPositionFromSliderValue() const {
    const auto image = currentThumbImage();
    const float thumbWidth = image ? image->size().width : 0;
    const auto b = bounds();
    // The thumb centre travels between points half a thumb width inside each end. With bounds
    // starting at 0, a width of 200 and a 20-wide thumb, the middle value gives 10 + 180 / 2 =
    // 100.
    return b.origin.x + thumbWidth / 2 + (b.size.width - thumbWidth) * (value() - minimumValue()) / (maximumValue() - minimumValue());
}

void SPXCameraExposureSlider::updateValueLabel() {
    const float exposure = adjustedExposureValue();
    valueLabel_->setText(labelText(exposure));
    // Size and centre are set instead of the frame because the label carries a rotation.
    valueLabel_->setBounds({0, 0, 31, 18});
    valueLabel_->setCenter({thumbCenterX_, -23});
}

std::string SPXCameraExposureSlider::labelText(float exposure) {
    char text[16];
    // Only positive values need an explicit plus; negative ones bring their own sign and zero
    // prints as 0.0.
    std::snprintf(text, sizeof text, exposure > 0 ? "+%.1f" : "%.1f", exposure);
    return text;
}

void SPXCameraExposureSlider::updateViewColor() {
    if (value() != 0) {
        auto thumb = SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(kThumbImage)->color(kAccentColorKey));
        setThumbImage_forState(thumb, platform::ui::kControlStateNormal);
        setThumbImage_forState(thumb, platform::ui::kControlStateHighlighted);
        valueLabel_->setTextColor(SPXSkinManager::colorFromColorKey(kAccentColorKey));
    } else {
        auto thumb = SPXSkinManager::imgWithName(kThumbImage);
        setThumbImage_forState(thumb, platform::ui::kControlStateNormal);
        setThumbImage_forState(thumb, platform::ui::kControlStateHighlighted);
        valueLabel_->setTextColor(Color::white(1));
    }
}

void SPXCameraExposureSlider::redrawTrack() {
    updateViewColor();
    const auto size = bounds().size;
    const Color color = value() != 0 ? SPXSkinManager::colorFromColorKey(kAccentColorKey).value_or(Color::white(1)) : Color::white(1);
    const float t = thumbCenterX_;
    // The inner positions follow the thumb: with its centre at 113.4 they are 95.9 and 126.9.
    SPXCameraSliderTrack::apply(*this, size, 13.5f, t - 17.5f, t + 13.5f, size.width - 13.5f, color);
    setNeedsDisplay();
}

// ---- Looks ----

void SPXCameraExposureSlider::resetWithActivate(bool activate) {
    setValue(0);
    // Activating shows the slider and tells the delegate about the zero exposure; otherwise the
    // display is reset without notifying it.
    if (activate) {
        handleValueChanged();
        deactivateAfterDelay();
    } else {
        updateThumbCenterX();
        updateValueLabel();
        redrawTrack();
    }
}

void SPXCameraExposureSlider::rotateLabel_withTransform(int, const Transform3D& transform) {
    // Starts from the label's current transform, so a turn continues from the rotation it already
    // has.
    SPXUtility::rotateAnimation_fromTransform_rotTransfrom(*valueLabel_->layer(), valueLabel_->layer()->transform(), transform);
}

// ---- Control events ----

void SPXCameraExposureSlider::handleTouchDown() {
    TapsyTracker::didClickWithAreaId_action("cmr_tap", "exposureslider");
    showOpaqueSlider();
    updateThumbCenterX();
    redrawTrack();
    if (auto target = delegate()) target->exposureSliderDidTouchDown(*this);
}

void SPXCameraExposureSlider::handleValueChanged() {
    showOpaqueSlider();
    // Read before redrawing, since it may snap the value to 0. The delegate receives this adjusted
    // exposure, not the raw position.
    const float exposure = adjustedExposureValue();
    redrawTrack();
    updateThumbCenterX();
    if (auto target = delegate()) target->exposureSlider_didValueChanged(*this, exposure);
}

void SPXCameraExposureSlider::handleTouchUpInside() {
    // Drops requests still pending from earlier, so an old delay can't cut short the one started
    // below.
    RunLoop::main().cancelPreviousPerformRequests(this);
    updateThumbCenterX();
    redrawTrack();
    deactivateAfterDelay();
    if (auto target = delegate()) target->exposureSliderDidTouchUpInside(*this);
}

void SPXCameraExposureSlider::handleTouchUpOutside() {
    RunLoop::main().cancelPreviousPerformRequests(this);
    updateThumbCenterX();
    redrawTrack();
    deactivateAfterDelay();
    if (auto target = delegate()) target->exposureSliderDidTouchUpOutside(*this);
}

bool SPXCameraExposureSlider::keepsShownAtRest() const { return SPXSettings::exposureViewMode() == 1; }

// The exact comparison works because the dead band stores a true 0 rather than a value close to
// it.
bool SPXCameraExposureSlider::isAtNeutralValue() const { return value() == 0; }

/*
 * Shows the camera zoom as a slider with a value label that rides above the thumb, and reports
 * changes to a delegate. A drag distance or an activating reset goes through handleValueChanged,
 * which shows the slider, redraws it and passes the delegate the scale with a matching transform.
 * A live zoom scale set from outside takes the shorter path through updateValueLabel and only
 * redraws. Both paths recompute thumbCenterX_ before the label and track are placed, since both
 * are laid out from it. A value of exactly 1 is the neutral state, drawn in white instead of the
 * skin's accent colour.
 */
#include "camera/SPXCameraZoomSlider.h"

#include <algorithm>
#include <cstdio>
#include <functional>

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

namespace {

using platform::dispatch::RunLoop;
using platform::graphics::Color;
using platform::ui::Transform3D;
using platform::ui::View;

constexpr std::uint32_t kAccentColorKey = 6;
constexpr const char* kThumbImage = "seek_zoom";


}  // namespace

// Setup is a separate step because initView calls shared_from_this, which needs a shared_ptr to
// own the object already; inside the constructor it would throw.
std::shared_ptr<SPXCameraZoomSlider> SPXCameraZoomSlider::create(const platform::graphics::Rect& frame) {
    auto slider = std::make_shared<SPXCameraZoomSlider>(frame);
    slider->initView();
    return slider;
}

SPXCameraZoomSlider::SPXCameraZoomSlider(const platform::graphics::Rect& frame) : SPXCameraFadingSlider(frame, 0.3, "hideZoomSliderAnimation") {}

void SPXCameraZoomSlider::initView() {
    thumbCenterX_ = 11.0f;
    deviceOrientation_ = 1;
    setBackgroundColor(Color::clear());
    setMinimumValue(kMinimumValue);
    setMaximumValue(kMaximumValue);
    setValue(1.0f);
    setContentHorizontalAlignment(platform::ui::ControlContentHorizontalAlignment::Center);
    setContentVerticalAlignment(platform::ui::ControlContentVerticalAlignment::Center);
    setContentMode(platform::ui::ContentMode::Center);
    setOpaque(false);
    // The slider takes no touches itself; its value moves through changeSliderValueWithDistance,
    // refreshWithLiveZoomScale and resetWithActivate.
    setUserInteractionEnabled(false);

    valueLabel_ = std::make_shared<platform::ui::Label>(platform::graphics::Rect(0, 0, 34, 18));
    valueLabel_->setBackgroundColor(Color::clear());
    valueLabel_->setFont(platform::graphics::Font::systemFontOfSize(14));
    valueLabel_->setTextAlignment(platform::graphics::TextAlignment::Center);
    addSubview(valueLabel_);

    if (SPXSettings::zoomViewMode() == 2) {
        hideSliderAnimated(false);
    } else {
        deactivateAfterDelay();
    }
    // The action holds a weak pointer, so the slider does not keep itself alive through its own
    // target list.
    std::weak_ptr<SPXCameraZoomSlider> weak = std::static_pointer_cast<SPXCameraZoomSlider>(shared_from_this());
    addTarget_action_forControlEvents(weak, "handleValueChanged:", [weak](platform::ui::Control&, platform::ui::Event*) {
        if (auto self = weak.lock()) self->handleValueChanged();
    }, platform::ui::kControlEventValueChanged);
    updateValueLabel();
    updateViewColor();
}

// Without a delegate the answer is false.
bool SPXCameraZoomSlider::shouldHide() const {
    auto target = delegate();
    return target && target->zoomSliderShouldHide();
}

// The thumb's centre travels the width less one thumb, so the image stays inside the bounds. With
// a width of 200 and a thumb of 20, the minimum gives 10, the middle value 100 and the maximum
// 190.
float SPXCameraZoomSlider::xPositionFromSliderValue() const {
    const auto image = currentThumbImage();
    const float thumbWidth = image ? image->size().width : 0;
    const auto b = bounds();
    return b.origin.x + thumbWidth / 2 + (b.size.width - thumbWidth) * (value() - minimumValue()) / (maximumValue() - minimumValue());
}

// The distance is added to startValue_, not to the current value, so callers pass the total since
// the drag's start; passing steps would lose the earlier ones. With a width of 300 and a range of
// 3, 100 points add 1. A zero width leaves the start value.
void SPXCameraZoomSlider::changeSliderValueWithDistance(float distance) {
    const float width = frame().size.width;
    float v = startValue_;
    if (width > 0) v += distance / width * (maximumValue() - minimumValue());
    setValue(std::clamp(v, minimumValue(), maximumValue()));
    handleValueChanged();
}

void SPXCameraZoomSlider::updateViewColor() {
    const bool zoomed = value() != 1.0f;
    auto thumb = zoomed ? SPXSkinManager::getImageWithSkinModel(SPXSkinModel::skinModelWithImageName(kThumbImage)->color(kAccentColorKey))
                        : SPXSkinManager::imgWithName(kThumbImage);
    setThumbImage_forState(thumb, platform::ui::kControlStateNormal);
    setThumbImage_forState(thumb, platform::ui::kControlStateHighlighted);
    valueLabel_->setTextColor(zoomed ? SPXSkinManager::colorFromColorKey(kAccentColorKey) : std::optional<Color>(Color::white(1)));
}

void SPXCameraZoomSlider::updateValueLabel() {
    // Must come first: the label's centre and the track's gap both read thumbCenterX_.
    updateThumbCenterX();
    valueLabel_->setCenter({thumbCenterX_, -15});
    char text[16];
    std::snprintf(text, sizeof text, "x%.1f", value());
    valueLabel_->setText(text);
    redrawTrack();
}

void SPXCameraZoomSlider::redrawTrack() {
    updateViewColor();
    const auto size = bounds().size;
    const Color color = value() != 1.0f ? SPXSkinManager::colorFromColorKey(kAccentColorKey).value_or(Color::white(1)) : Color::white(1);
    // The gap around the thumb is uneven: with its centre at 100, the inner edges passed are 85
    // and 111.
    SPXCameraSliderTrack::apply(*this, size, 0, thumbCenterX_ - 15, thumbCenterX_ + 11, size.width, color);
    setNeedsDisplay();
}

// Leaves the delegate uncalled, so a zoom that came from the camera side is not sent back as a new
// change.
void SPXCameraZoomSlider::refreshWithLiveZoomScale(float scale) {
    setValue(scale);
    updateValueLabel();
}

void SPXCameraZoomSlider::resetWithActivate(bool activate) {
    setValue(1.0f);
    if (activate) {
        // Shows the slider and tells the delegate before the delayed deactivation is started; the
        // other branch redraws silently.
        handleValueChanged();
        deactivateAfterDelay();
    } else {
        updateValueLabel();
    }
}

// Turns only the label, starting from its layer's present transform; the track stays as it is.
void SPXCameraZoomSlider::rotateLabel_withTransform(int, const Transform3D& transform) {
    SPXUtility::rotateAnimation_fromTransform_rotTransfrom(*valueLabel_->layer(), valueLabel_->layer()->transform(), transform);
}

void SPXCameraZoomSlider::handleValueChanged() {
    showOpaqueSlider();
    updateValueLabel();
    const float scale = value();
    // Scales x and y alike and leaves z at 1, so a value of 2 doubles width and height.
    if (auto target = delegate()) target->zoomSlider_didChangeScale_transform(*this, scale, Transform3D::makeScale(scale, scale, 1));
}

bool SPXCameraZoomSlider::keepsShownAtRest() const { return SPXSettings::zoomViewMode() == 1; }

bool SPXCameraZoomSlider::isAtNeutralValue() const { return value() == 1.0f; }

/*
 * Lays out three captioned sliders and converts their positions into the numbers the delegate
 * receives. A slider change enters through touchSlider, which may snap the slider to 0, and then
 * reportValues reads all three sliders and passes them on together. The sliders are the sole store
 * of the values, so the getters compute their results afresh on each call. The view has to be
 * owned by a shared_ptr before initView runs, because the sliders link back to it weakly.
 */
#include "beauty/SPXBeautyToneMenuView.h"

#include <cmath>
#include <cstdio>

#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Label.h"
#include "skin/SPXSkinManager+Common.h"
#include "stats/TapsyTracker.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

using platform::graphics::Color;
using platform::graphics::Rect;

namespace {
std::string percentText(const std::string& caption, long value) {
    // Only the number goes through the buffer: a space, at most 20 characters for a 64-bit long,
    // the percent sign and the terminator fit in 32. The caption is joined outside it and may have
    // any length.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %ld%%", value);
    return caption + buffer;
}
}  // namespace

SPXBeautyToneMenuView::SPXBeautyToneMenuView(const Rect& frame) : SPXBeautyBaseMenuView(frame) {}

SPXBeautyToneMenuView::~SPXBeautyToneMenuView() {
    delegate_.reset();
    for (const auto& slider : {toneSlider_, saturationSlider_, contrastSlider_}) {
        // The sliders are null if the view is destroyed before initView has run.
        if (!slider) continue;
        slider->setDelegate({});
        slider->setDataSource({});
    }
}

std::shared_ptr<platform::ui::Label> SPXBeautyToneMenuView::makeLabel(const Rect& frame) {
    auto label = std::make_shared<platform::ui::Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setTextAlignment(platform::graphics::TextAlignment::Left);
    label->setBaselineAdjustment(platform::ui::BaselineAdjustment::AlignCenters);
    label->setNumberOfLines(1);
    SPXSkinManager::setBeautyEditLabel(label);
    addSubview(label);
    return label;
}

std::shared_ptr<SPXPinSlider> SPXBeautyToneMenuView::makeSlider(const Rect& frame, int tag) {
    // shared_from_this does not work inside a constructor, which is why the sliders are built from
    // initView and not when the view is made.
    auto self = std::static_pointer_cast<SPXBeautyToneMenuView>(shared_from_this());
    std::weak_ptr<SPXBeautyToneMenuView> weak = self;
    auto slider = SPXPinSlider::create(frame);
    slider->setSliderStyle(1);
    slider->setTag(tag);
    slider->setMinimumValue(-kSliderLimit);
    slider->setMaximumValue(kSliderLimit);
    slider->setValue(0);
    slider->setDataSource(std::weak_ptr<SPXPinSliderDataSource>(self));
    slider->setDelegate(std::weak_ptr<SPXPinSliderDelegate>(self));
    slider->addTarget_action_forControlEvents(
        self, "touchSlider:",
        [weak](platform::ui::Control& control, platform::ui::Event*) {
            auto view = weak.lock();
            auto* pin = dynamic_cast<SPXPinSlider*>(&control);
            if (view && pin) view->touchSlider(*pin);
        },
        platform::ui::kControlEventValueChanged);
    SPXSkinManager::setBeautyEditSliderImage(slider);
    // Each slider's own track: tone from cool to warm, saturation and contrast.
    if (tag == kToneSliderTag) SPXSkinManager::setBeautyEditColorSliderImageTone(slider);
    else if (tag == kSaturationSliderTag) SPXSkinManager::setBeautyEditColorSliderImageSaturation(slider);
    else SPXSkinManager::setBeautyEditColorSliderImageContrast(slider);
    SPXSkinManager::setSliderThumbWithSlider(slider);
    addSubview(slider);
    return slider;
}

void SPXBeautyToneMenuView::initView() {
    // The tone slider marks the panel as built; a second pass would stack another set of labels
    // and sliders on top of the first.
    if (toneSlider_) return;
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width;
    toneLabel_ = makeLabel(Rect{16, 11, 150, 12});
    toneSlider_ = makeSlider(Rect{11, 28, width - 22, 22}, kToneSliderTag);
    saturationLabel_ = makeLabel(Rect{16, 58, 100, 12});
    // The lower row splits the width in two. At 320 points, saturation covers 11 to 155 and
    // contrast 165 to 309, which leaves a gap of 10 and the same margin of 11 at both ends.
    saturationSlider_ = makeSlider(Rect{11, 76, width / 2 - 16, 22}, kSaturationSliderTag);
    contrastLabel_ = makeLabel(Rect{width / 2 + 9, 58, 100, 12});
    contrastSlider_ = makeSlider(Rect{width / 2 + 5, 76, width / 2 - 16, 22}, kContrastSliderTag);
    if (SPXUtility::isOSVersionOver7_0Under7_0_3()) {
        // Those systems draw the slider taller than asked; centre it on the intended row.
        auto lift = [](const std::shared_ptr<SPXPinSlider>& slider, float y) {
            Rect frame = slider->frame();
            // Half of the height beyond 22, plus one point, is taken off the top: a slider 30 high
            // meant for row 28 moves to 28 - (4 + 1) = 23.
            frame.origin.y = y - ((frame.size.height - 22) / 2 + 1);
            slider->setFrame(frame);
            return frame.origin.y;
        };
        lift(toneSlider_, 28);
        const float y = lift(saturationSlider_, 76);
        Rect frame = contrastSlider_->frame();
        // Contrast takes the y worked out for saturation, so the two sliders of the lower row stay
        // level.
        frame.origin.y = y;
        contrastSlider_->setFrame(frame);
    }
    updateMenuText();
}

void SPXBeautyToneMenuView::updateMenuText() {
    if (toneLabel_) toneLabel_->setText(SPXLocalizedString("beauty_tone_temperature"));
    if (saturationLabel_) saturationLabel_->setText(SPXLocalizedString("Saturation"));
    if (contrastLabel_) contrastLabel_->setText(SPXLocalizedString("Contrast"));
}

void SPXBeautyToneMenuView::touchSlider(SPXPinSlider& slider) {
    // With a maximum of 30 the threshold is 1.5, so 1.4 or -1.4 becomes 0 while 1.6 stays. The
    // snap comes before the report, so the delegate gets the snapped value.
    if (std::fabs(slider.value()) < slider.maximumValue() * 0.05f) slider.setValue_animated(0, false);
    reportValues();
}

void SPXBeautyToneMenuView::resetTone() {
    for (const auto& slider : {toneSlider_, saturationSlider_, contrastSlider_})
        if (slider) slider->setValue_animated(0, false);
    // Reporting after the loop gives the delegate the complete neutral set, not a mix of reset and
    // old values.
    reportValues();
}

void SPXBeautyToneMenuView::reportValues() {
    // The locked pointer keeps the delegate alive for the length of the call; once the delegate is
    // gone, changes move the sliders and nothing more.
    if (auto delegate = delegate_.lock())
        delegate->beautyToneMenuView_didValueChangedTone_saturation_contrast(*this, toneValue(), saturationValue(),
                                                                              contrastValue());
}

float SPXBeautyToneMenuView::toneValue() const {
    const float v = toneSlider_ ? toneSlider_->value() : 0;
    // The two sides have different slopes: 20 gives 0.05, while -20 gives -0.06. Both meet at 0,
    // so there is no jump in the middle.
    return v > 0 ? v / 100 * 0.25f : v / 100 * 0.3f;
}

float SPXBeautyToneMenuView::saturationValue() const {
    // A position of 15 gives 1.15 and -15 gives 0.85. Before initView the missing slider counts as
    // 0, which gives the neutral 1.
    return (saturationSlider_ ? saturationSlider_->value() : 0) / 100 + 1;
}

float SPXBeautyToneMenuView::contrastValue() const {
    return (contrastSlider_ ? contrastSlider_->value() : 0) / 100 + 1;
}

std::optional<std::string> SPXBeautyToneMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    const float v = slider.value();
    switch (slider.tag()) {
    case kToneSliderTag:
        // The warm or cool caption carries the direction, so the number is shown without its sign:
        // -12.4 reads as cool 12%. Exactly 0 takes the cool caption. The other two sliders keep
        // the sign.
        return percentText(SPXLocalizedString(v > 0 ? "beauty_tone_warm" : "beauty_tone_cool"),
                           std::lround(std::fabs(v)));
    case kSaturationSliderTag:
        return percentText(SPXLocalizedString("Saturation"), std::lround(v));
    case kContrastSliderTag:
        return percentText(SPXLocalizedString("Contrast"), std::lround(v));
    default:
        return std::nullopt;
    }
}

void SPXBeautyToneMenuView::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) {
    // Clicks are counted when a drag ends, not on each value change, so one drag makes one entry.
    // A slider that is not one of the three makes none.
    if (!ended) return;
    const char* action = nullptr;
    if (&slider == toneSlider_.get()) action = "toneslider";
    else if (&slider == saturationSlider_.get()) action = "saturationslider";
    else if (&slider == contrastSlider_.get()) action = "contrastslider";
    if (action) TapsyTracker::didClickWithAreaId_action("bty_col", action);
}

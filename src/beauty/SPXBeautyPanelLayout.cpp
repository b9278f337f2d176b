/*
 * Builds and words the parts that slider panels have in common: captions, 0 to 100 sliders,
 * balance marks and pin texts. The functions keep no state, so the calling view holds on to what
 * they return. Captions and sliders come back without a superview, while the balance marks are
 * already added to the view passed in and stay blank until updateBalanceMarkTexts runs.
 */
#include "beauty/SPXBeautyPanelLayout.h"

#include <cmath>

#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXPinSlider.h"
#include "ui/SPXSkinManager+PinSlider.h"

using platform::graphics::Rect;
using platform::graphics::TextAlignment;
using platform::ui::Label;

namespace SPXBeautyPanelLayout {

std::shared_ptr<Label> makeCaption(const Rect& frame) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(platform::graphics::Color::clear());
    label->setTextAlignment(TextAlignment::Left);
    label->setNumberOfLines(1);
    SPXSkinManager::setBeautyEditLabel(label);
    label->setMinimumScaleFactor(7.0f / 9.0f);
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

std::shared_ptr<SPXPinSlider> makeSlider(const Rect& frame, float value, int tag,
                                         const std::weak_ptr<SPXPinSliderDataSource>& dataSource,
                                         const std::weak_ptr<SPXPinSliderDelegate>& delegate,
                                         void (*trackLook)(const std::shared_ptr<platform::ui::Slider>&),
                                         float extraLift) {
    auto slider = SPXPinSlider::create(frame);
    slider->setTag(tag);
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->setValue(value);
    slider->setSliderStyle(1);
    slider->setDataSource(dataSource);
    slider->setDelegate(delegate);
    SPXSkinManager::setSliderThumbWithSlider(slider);
    // A null track look is allowed and leaves the slider with the thumb skin only.
    if (trackLook) trackLook(slider);
    if (SPXUtility::isOSVersionOver7_0Under7_0_3()) {
        // The frame is read back from the slider because its height may differ from the one asked
        // for. A height of 30 with no extra lift moves it up by (30 - 22) / 2 = 4 points, which
        // keeps its middle on the row; a height of 22 moves it by the extra lift alone.
        Rect corrected = slider->frame();
        corrected.origin.y -= (corrected.size.height - kSliderHeight) / 2 + extraLift;
        slider->setFrame(corrected);
    }
    return slider;
}

// Either form stays within a point of the middle of the bottom slider, y 73: two rows centre on 72
// and one row on 74.
void layoutBalanceCaption(const std::shared_ptr<Label>& caption, bool longText) {
    SPXSkinManager::setBeautyEditLabel_isLongText(caption, longText);
    caption->setNumberOfLines(longText ? 2 : 1);
    caption->setFrame(longText ? Rect{kCaptionX, 59.5f, kCaptionWidth, 25}
                               : Rect{kCaptionX, kBottomCaptionY, kCaptionWidth, kCaptionHeight});
}

std::array<std::shared_ptr<Label>, 3> makeBalanceMarks(const std::shared_ptr<platform::ui::View>& view,
                                                       float sliderLength) {
    // The slider starts at x 84, so the marks sit 2 points right of its start, middle and end. For
    // a length of 222 they start at 86, 172 and 258, and the last one ends at 308 against the
    // slider's 306.
    const float xs[3] = {86, sliderLength / 2 + 61, sliderLength + 36};
    const TextAlignment alignments[3] = {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right};
    std::array<std::shared_ptr<Label>, 3> marks;
    for (int i = 0; i < 3; ++i) {
        marks[i] = std::make_shared<Label>(Rect{xs[i], kMarkY, kMarkWidth, kMarkHeight});
        marks[i]->setBackgroundColor(platform::graphics::Color::clear());
        marks[i]->setTextAlignment(alignments[i]);
        marks[i]->setNumberOfLines(1);
        SPXSkinManager::setBeautyEditLabel(marks[i]);
        view->addSubview(marks[i]);
    }
    return marks;
}

void updateBalanceMarkTexts(const std::array<std::shared_ptr<Label>, 3>& marks) {
    static const char* const kKeys[3] = {"beauty_balance_left", "beauty_balance_mid", "beauty_balance_right"};
    // Empty slots are skipped, so this may run before the marks are made.
    for (int i = 0; i < 3; ++i)
        if (marks[i]) marks[i]->setText(SPXLocalizedString(kKeys[i]));
}

std::string levelPinText(const std::string& caption, float value) {
    return caption + " " + std::to_string(level(value)) + "%";
}

std::string balancePinText(float value) {
    // The side is chosen before rounding: 35 gives the left text with +15%, and 50.3 gives the
    // right text with +0%. The bare 0% needs a value of exactly 50.
    const float d = value - 50;
    if (d > 0) return SPXLocalizedString("beauty_balance_right") + " +" + std::to_string(level(d)) + "%";
    if (d < 0) return SPXLocalizedString("beauty_balance_left") + " +" + std::to_string(level(-d)) + "%";
    return "0%";
}

// This only answers the question; moving the slider to 50 is left to the caller.
bool snapsToCentre(float value) { return value > 47 && value < 53; }

int level(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace SPXBeautyPanelLayout

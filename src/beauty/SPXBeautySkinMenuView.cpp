/*
 * Shows two level sliders and passes their values to the delegate as whole numbers. The slider's
 * tag decides everything: which pin text it shows, which click is recorded and which delegate
 * method gets the level. Recording happens when tracking ends and is separate from reporting the
 * level, so a missing delegate stops only the latter.
 */
#include "beauty/SPXBeautySkinMenuView.h"

#include "beauty/SPXBeautyPanelLayout.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXPinSlider.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "stats/TapsyTracker.h"

namespace layout = SPXBeautyPanelLayout;
using platform::graphics::Rect;

std::shared_ptr<SPXBeautySkinMenuView> SPXBeautySkinMenuView::create(const platform::graphics::Rect& frame) {
    auto view = std::make_shared<SPXBeautySkinMenuView>(frame);
    // The sliders take a weak pointer to this view, so they are built once a shared_ptr owns it,
    // not in the constructor.
    view->initView();
    return view;
}

void SPXBeautySkinMenuView::initView() {
    // The 98 points are the slider's left edge at 84 plus 14 left free on the right: a 320-point
    // screen gives a length of 222, ending at 306. The portrait width is used, not this view's own
    // frame.
    const float width = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 98;
    brightenLabel_ = layout::makeCaption(Rect{layout::kCaptionX, layout::kTopCaptionY, layout::kCaptionWidth,
                                              layout::kCaptionHeight});
    addSubview(brightenLabel_);
    smoothenLabel_ = layout::makeCaption(Rect{layout::kCaptionX, layout::kBottomCaptionY, layout::kCaptionWidth,
                                              layout::kCaptionHeight});
    addSubview(smoothenLabel_);
    auto self = weakMenu();
    brightenSlider_ = layout::makeSlider(Rect{layout::kSliderX, layout::kTopSliderY, width, layout::kSliderHeight}, 0,
                                         kBrightenTag, self, self, SPXSkinManager::setBeautyEditSliderImage);
    addSliderActions(brightenSlider_);
    addSubview(brightenSlider_);
    smoothenSlider_ = layout::makeSlider(Rect{layout::kSliderX, layout::kBottomSliderY, width, layout::kSliderHeight},
                                         0, kSmoothenTag, self, self, SPXSkinManager::setBeautyEditSliderImage);
    addSliderActions(smoothenSlider_);
    addSubview(smoothenSlider_);
    updateMenuText();
}

std::optional<std::string> SPXBeautySkinMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    if (slider.tag() == kBrightenTag) return layout::levelPinText(SPXLocalizedString("beauty_skin_whitening"), slider.value());
    if (slider.tag() == kSmoothenTag) return layout::levelPinText(SPXLocalizedString("beauty_skin_smoothing"), slider.value());
    // A slider with another tag gets no text rather than an empty one.
    return std::nullopt;
}

void SPXBeautySkinMenuView::updateMenuText() {
    if (brightenLabel_) brightenLabel_->setText(SPXLocalizedString("beauty_skin_whitening"));
    if (smoothenLabel_) smoothenLabel_->setText(SPXLocalizedString("beauty_skin_smoothing"));
}

// Unlike updateMenuText, the two slider setters do not check for null, so initView must have run
// before a level is set.
void SPXBeautySkinMenuView::updateBrightenSlider(int value) {
    brightenSlider_->setValue_animated(static_cast<float>(value), true);
}

void SPXBeautySkinMenuView::updateSmoothenSlider(int value) {
    smoothenSlider_->setValue_animated(static_cast<float>(value), true);
}

void SPXBeautySkinMenuView::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool) {
    const int tag = slider.tag();
    if (tag == kBrightenTag || tag == kSmoothenTag)
        TapsyTracker::didClickWithAreaId_action("bty_skn", tag == kBrightenTag ? "brightenslider" : "smoothenslider");
}

// Passes touchEnded through unchanged, so the delegate can tell a level still being dragged from
// the final one.
void SPXBeautySkinMenuView::touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) {
    const int tag = slider.tag();
    if (tag != kBrightenTag && tag != kSmoothenTag) return;
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // The same rounding as in the pin text, so the delegate gets the number the user reads: 72.4
    // is shown and sent as 72. The level travels as the right strength, with the left level fixed
    // at 0.
    const int level = layout::level(slider.value());
    if (tag == kBrightenTag)
        delegate->brightenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(0, level, touchEnded);
    else
        delegate->smoothenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(0, level, touchEnded);
}

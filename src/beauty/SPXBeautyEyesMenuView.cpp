/*
 * Builds two captioned sliders and turns their positions into one level per eye. initView creates
 * the views, makes this menu the target of both sliders and fills in the texts; from then on the
 * slider callbacks tell the two apart by tag alone. A touch goes from the balance snap to the
 * level calculation and on to a weakly held delegate, while click logging runs in a separate
 * callback.
 */
#include "beauty/SPXBeautyEyesMenuView.h"

#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautyPanelLayout.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXPinSlider.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "stats/TapsyTracker.h"

namespace layout = SPXBeautyPanelLayout;
using platform::graphics::Rect;

std::shared_ptr<SPXBeautyEyesMenuView> SPXBeautyEyesMenuView::create(const platform::graphics::Rect& frame) {
    auto view = std::make_shared<SPXBeautyEyesMenuView>(frame);
    view->initView();
    return view;
}

void SPXBeautyEyesMenuView::initView() {
    // On a screen 375 wide this gives 277. The portrait width is used, so the length does not
    // depend on how the device is held.
    sliderLength_ = SPXUtility::screenBoundsFixedToPortraitOrientation().size.width - 98;
    const float L = sliderLength_;
    enlargeEyesLabel_ = layout::makeCaption(Rect{layout::kCaptionX, layout::kTopCaptionY, 66, layout::kCaptionHeight});
    addSubview(enlargeEyesLabel_);
    eyesLrStrengthLabel_ = layout::makeCaption(Rect{layout::kCaptionX, layout::kBottomCaptionY, 66, 25});
    addSubview(eyesLrStrengthLabel_);
    auto self = weakMenu();
    enlargeEyesSlider_ = layout::makeSlider(Rect{layout::kSliderX, layout::kTopSliderY, L, layout::kSliderHeight}, 0,
                                            kEnlargeTag, self, self, SPXSkinManager::setBeautyEditSliderImage);
    addSliderActions(enlargeEyesSlider_);
    addSubview(enlargeEyesSlider_);
    eyesLrStrengthSlider_ = layout::makeSlider(Rect{layout::kSliderX, layout::kBottomSliderY, L, layout::kSliderHeight},
                                               50, kBalanceTag, self, self, SPXSkinManager::setBeautyEditEyesSliderImage);
    addSliderActions(eyesLrStrengthSlider_);
    addSubview(eyesLrStrengthSlider_);
    marks_ = layout::makeBalanceMarks(std::static_pointer_cast<platform::ui::View>(shared_from_this()), L);
    // Runs last because it writes to both captions and the balance marks, which must exist by now.
    updateMenuText();
}

void SPXBeautyEyesMenuView::updateMenuText() {
    // Before initView there are no labels. Testing one is enough, since initView makes all of them
    // before it asks for texts.
    if (!enlargeEyesLabel_) return;
    enlargeEyesLabel_->setText(SPXLocalizedString("beauty_eyes_big"));
    eyesLrStrengthLabel_->setText(SPXLocalizedString("beauty_eyes_big_balance"));
    layout::updateBalanceMarkTexts(marks_);
    // Long words get the balance caption two rows.
    layout::layoutBalanceCaption(eyesLrStrengthLabel_, isLongTextLanguage());
}

std::optional<std::string> SPXBeautyEyesMenuView::pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
    if (slider.tag() == kEnlargeTag) return layout::levelPinText(SPXLocalizedString("beauty_eyes_big"), slider.value());
    // The balance pin needs no caption text from here, unlike the enlarging pin, which is given
    // its name with the value.
    if (slider.tag() == kBalanceTag) return layout::balancePinText(slider.value());
    return std::nullopt;
}

void SPXBeautyEyesMenuView::updateEnlargeEyesSliderValue(int value) {
    enlargeEyesSlider_->setValue(static_cast<float>(value));
}

void SPXBeautyEyesMenuView::updateEyesLrStrengthSliderValue(int value) {
    eyesLrStrengthSlider_->setValue(static_cast<float>(value));
}

void SPXBeautyEyesMenuView::valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool) {
    const int tag = slider.tag();
    if (tag == kEnlargeTag || tag == kBalanceTag)
        TapsyTracker::didClickWithAreaId_action("bty_eye", tag == kEnlargeTag ? "slimslider" : "strengthslider");
}

void SPXBeautyEyesMenuView::touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) {
    const int tag = slider.tag();
    if (tag != kEnlargeTag && tag != kBalanceTag) return;
    // The snap is requested before the values are read below, so that a near-centre balance is
    // evened out first.
    if (tag == kBalanceTag && layout::snapsToCentre(slider.value())) slider.setValue_animated(50, true);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // Both sliders are read whichever one moved, because each eye's level depends on the strength
    // and the balance together.
    const float enlarging = enlargeEyesSlider_->value(), balance = eyesLrStrengthSlider_->value();
    delegate->enlargeEyesWithLeftLevel_rightLevel_isSliderTouchEnded(
        SPXBeautyFaceMenuView::calculateLeftLevel(enlarging, balance),
        SPXBeautyFaceMenuView::calculateRightLevel(enlarging, balance), touchEnded);
}

#include "beauty/SPXBeautyEyesMenuView.h"

#include "beauty/SPXBeautyFaceMenuView.h"
#include "beauty/SPXBeautyPanelLayout.h"
#include "beauty/SPXSkinManager+Beauty.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "stats/TapsyTracker.h"

namespace layout = SPXBeautyPanelLayout;

std::shared_ptr<SPXBeautyEyesMenuView> SPXBeautyEyesMenuView::create(const platform::graphics::Rect& frame) {
    auto view = std::make_shared<SPXBeautyEyesMenuView>(frame);
    view->initView();
    return view;
}

void SPXBeautyEyesMenuView::initView() {
    const float sliderWidth = bounds().size.width - layout::kSliderX - layout::kSliderRightMargin;
    enlargeEyesLabel_ = layout::makeCaption(layout::kTopRowY);
    addSubview(enlargeEyesLabel_);
    eyesLrStrengthLabel_ = layout::makeCaption(layout::kBottomRowY);
    addSubview(eyesLrStrengthLabel_);
    enlargeEyesSlider_ = layout::makeSlider(layout::kTopRowY, sliderWidth, 0, kEnlargeTag);
    addSliderActions(enlargeEyesSlider_);
    addSubview(enlargeEyesSlider_);
    eyesLrStrengthSlider_ = layout::makeSlider(layout::kBottomRowY, sliderWidth, 50, kBalanceTag);
    addSliderActions(eyesLrStrengthSlider_);
    addSubview(eyesLrStrengthSlider_);
    updateMenuText();
}

void SPXBeautyEyesMenuView::updateMenuText() {
    if (!enlargeEyesLabel_) return;
    enlargeEyesLabel_->setText(SPXLocalizedString("beauty_eyes_big"));
    eyesLrStrengthLabel_->setText(SPXLocalizedString("beauty_eyes_big_balance"));
    // Long words get the balance caption two rows.
    const bool longText = isLongTextLanguage();
    SPXSkinManager::setBeautyEditLabel_isLongText(eyesLrStrengthLabel_, longText);
    eyesLrStrengthLabel_->setNumberOfLines(longText ? 2 : 1);
}

void SPXBeautyEyesMenuView::updateEnlargeEyesSliderValue(int value) {
    enlargeEyesSlider_->setValue(static_cast<float>(value));
}

void SPXBeautyEyesMenuView::updateEyesLrStrengthSliderValue(int value) {
    eyesLrStrengthSlider_->setValue(static_cast<float>(value));
}

void SPXBeautyEyesMenuView::touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) {
    const int tag = slider.tag();
    if (tag != kEnlargeTag && tag != kBalanceTag) return;
    if (tag == kBalanceTag && layout::snapsToCentre(slider.value())) slider.setValue_animated(50, true);
    if (touchEnded)
        TapsyTracker::didClickWithAreaId_action("bty_eye", tag == kEnlargeTag ? "slimslider" : "strengthslider");
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const float enlarging = enlargeEyesSlider_->value(), balance = eyesLrStrengthSlider_->value();
    delegate->enlargeEyesWithLeftLevel_rightLevel_isSliderTouchEnded(
        SPXBeautyFaceMenuView::calculateLeftLevel(enlarging, balance),
        SPXBeautyFaceMenuView::calculateRightLevel(enlarging, balance), touchEnded);
}

#include "beauty/SPXBeautySkinMenuView.h"

#include "beauty/SPXBeautyPanelLayout.h"
#include "foundation/SPXLocalizedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "stats/TapsyTracker.h"

namespace layout = SPXBeautyPanelLayout;

std::shared_ptr<SPXBeautySkinMenuView> SPXBeautySkinMenuView::create(const platform::graphics::Rect& frame) {
    auto view = std::make_shared<SPXBeautySkinMenuView>(frame);
    view->initView();
    return view;
}

void SPXBeautySkinMenuView::initView() {
    const float sliderWidth = bounds().size.width - layout::kSliderX - layout::kSliderRightMargin;
    brightenLabel_ = layout::makeCaption(layout::kTopRowY);
    addSubview(brightenLabel_);
    smoothenLabel_ = layout::makeCaption(layout::kBottomRowY);
    addSubview(smoothenLabel_);
    brightenSlider_ = layout::makeSlider(layout::kTopRowY, sliderWidth, 0, kBrightenTag);
    addSliderActions(brightenSlider_);
    addSubview(brightenSlider_);
    smoothenSlider_ = layout::makeSlider(layout::kBottomRowY, sliderWidth, 0, kSmoothenTag);
    addSliderActions(smoothenSlider_);
    addSubview(smoothenSlider_);
    updateMenuText();
}

void SPXBeautySkinMenuView::updateMenuText() {
    if (brightenLabel_) brightenLabel_->setText(SPXLocalizedString("beauty_skin_whitening"));
    if (smoothenLabel_) smoothenLabel_->setText(SPXLocalizedString("beauty_skin_smoothing"));
}

void SPXBeautySkinMenuView::updateBrightenSlider(int value) {
    brightenSlider_->setValue_animated(static_cast<float>(value), true);
}

void SPXBeautySkinMenuView::updateSmoothenSlider(int value) {
    smoothenSlider_->setValue_animated(static_cast<float>(value), true);
}

void SPXBeautySkinMenuView::touchSlider_touchEnded(platform::ui::Slider& slider, bool touchEnded) {
    const int tag = slider.tag();
    if (tag != kBrightenTag && tag != kSmoothenTag) return;
    if (touchEnded)
        TapsyTracker::didClickWithAreaId_action("bty_skn", tag == kBrightenTag ? "brightenslider" : "smoothenslider");
    auto delegate = delegate_.lock();
    if (!delegate) return;
    const int level = layout::level(slider.value());
    if (tag == kBrightenTag)
        delegate->brightenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(0, level, touchEnded);
    else
        delegate->smoothenSkinWithLeftLevel_rightStrength_isSliderTouchEnded(0, level, touchEnded);
}

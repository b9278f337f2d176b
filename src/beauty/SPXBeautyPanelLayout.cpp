#include "beauty/SPXBeautyPanelLayout.h"

#include <cmath>

#include "beauty/SPXSkinManager+Beauty.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"

namespace SPXBeautyPanelLayout {

std::shared_ptr<platform::ui::Label> makeCaption(float y) {
    auto label = std::make_shared<platform::ui::Label>(platform::graphics::Rect{kCaptionX, y, kCaptionWidth, kRowHeight});
    SPXSkinManager::setBeautyEditLabel(label);
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

std::shared_ptr<platform::ui::Slider> makeSlider(float y, float width, float value, int tag) {
    auto slider = std::make_shared<platform::ui::Slider>(platform::graphics::Rect{kSliderX, y, width, kRowHeight});
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->setValue(value);
    slider->setTag(tag);
    return slider;
}

bool snapsToCentre(float value) { return value > 47 && value < 53; }

int level(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace SPXBeautyPanelLayout

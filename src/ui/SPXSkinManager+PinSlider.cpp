#include "ui/SPXSkinManager+PinSlider.h"

#include "platform/graphics/Color.h"
#include "ui/SPXPinSlider.h"

namespace SPXSkinManager {

namespace {

// The pin that shows a pin slider's value above its thumb; nothing for a plain slider.
void setPinImages(const SliderPtr& slider) {
    auto pinSlider = std::dynamic_pointer_cast<SPXPinSlider>(slider);
    if (!pinSlider) return;
    auto images = sliderPinImages();
    pinSlider->setPinImage_pinResizableImage_pinCenterImage(std::move(images.pin), std::move(images.resizable),
                                                          std::move(images.center));
    pinSlider->setPinShadowColor(platform::graphics::Color::clear());
}

}  // namespace

void setSliderThumbWithSlider(const SliderPtr& slider) {
    if (!slider) return;
    setSliderThumbOnlyWithSlider(slider);
    setPinImages(slider);
}

void setEditTextColorPopupSliderThumb(const SliderPtr& slider) {
    if (!slider) return;
    setEditTextColorPopupSliderThumbOnly(slider);
    setPinImages(slider);
}

}  // namespace SPXSkinManager

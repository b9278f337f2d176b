// SPXSkinManager's slider bindings that dress a pin slider too: the skin gives the thumb and the
// pin's images, and a slider that is an SPXPinSlider also takes the pin. A nil slider changes
// nothing. Main thread.
#pragma once

#include "skin/SPXSkinManager+Common.h"

namespace SPXSkinManager {

// The thumb (setSliderThumbOnlyWithSlider), then the pin images and a clear pin shadow when the
// slider is an SPXPinSlider.
void setSliderThumbWithSlider(const SliderPtr& slider);
// The text colour panel's thumb (setEditTextColorPopupSliderThumbOnly) with the value pin's
// images and a clear pin shadow; the home background panel's sliders wear it too.
void setEditTextColorPopupSliderThumb(const SliderPtr& slider);

}  // namespace SPXSkinManager

/*
 * Lets the base colour picker build its views, then moves them to fixed compact places, so the
 * base init has to run first.
 */
#include "share/SPXShareImageColorPickerView.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "ui/SPXHueWheelView.h"
#include "ui/SPXPinSlider.h"

SPXShareImageColorPickerView::SPXShareImageColorPickerView(const Rect& frame, std::int32_t colorMode)
    : SPXColorPickerView(frame, colorMode) {}

void SPXShareImageColorPickerView::init() {
    SPXColorPickerView::init();
    if (colorWheelView()) colorWheelView()->setFrame(Rect(46, 7, 73, 73));
    if (backToColorSelectButton()) backToColorSelectButton()->setFrame(Rect(0, 0, 25, frame().size.height - 7));
    const CGFloat y = colorMode() == 10 ? 33 : 10;
    if (brightnessGradientView()) brightnessGradientView()->setFrame(Rect(146, y, 146, 20));
    // A slider naturally taller than 26 is raised by half the excess: a height of 34 in mode 10
    // starts at 29, not 33.
    if (auto slider = brightnessSlider()) {
        CGFloat sliderY = y;
        const CGFloat natural = slider->frame().size.height;
        if (natural > 26) sliderY -= (natural - 26) / 2;
        const Rect target(144, sliderY, 151, 26);
        slider->setFrame(target);
        // Reached when the slider's frame did not take the height of 26.
        if (slider->frame().size.height != 26) slider->setBounds(Rect(0, 0, target.size.width, target.size.height));
    }
}

#pragma once

#include "platform/graphics/Color.h"

class SPXHueWheelView;

// SPXHueWheelViewDelegate: told each time a touch moves the hue wheel's pointer, with the wheel's
// colour (its hue and saturation at full brightness, opaque). Held weakly by the wheel; main thread.
class SPXHueWheelViewDelegate {
public:
    virtual ~SPXHueWheelViewDelegate() = default;
    virtual void colorWheelView_didChangeColor(SPXHueWheelView& wheel, const platform::graphics::Color& color) = 0;
};

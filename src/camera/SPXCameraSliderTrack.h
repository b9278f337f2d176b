// SPXCameraSliderTrack: the thin two-part track both camera sliders draw beside their thumb: a
// 1-point line at mid-height from the left edge to a point short of the thumb (the minimum track)
// and one from a point past the thumb to the right edge (the maximum track). Made on the main
// thread, whenever the value changes, as two stretchable images for the normal state.
// Tests: through tests/camera/SPXCameraSlidersTest.cpp
#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Slider;
}

struct SPXCameraSliderTrack {
    // The lines of a track of size: left from leftStart to leftEnd, right from rightStart to
    // rightEnd; a line whose end lies before its start is empty (width 0, collapsed to its start
    // bound). Sets both track images of the slider.
    static void apply(platform::ui::Slider& slider, platform::graphics::Size size, platform::graphics::CGFloat leftStart,
                      platform::graphics::CGFloat leftEnd, platform::graphics::CGFloat rightStart,
                      platform::graphics::CGFloat rightEnd, const platform::graphics::Color& color);
};

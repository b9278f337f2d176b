// SPXBeautyPanelLayout: the row layout the skin, face and eyes panels share: two rows of a
// caption at the left and a level slider beside it, in the 107-point panel.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Label;
class Slider;
class View;
}  // namespace platform::ui

namespace SPXBeautyPanelLayout {
// The tops of the two rows.
constexpr float kTopRowY = 18;
constexpr float kBottomRowY = 58;
constexpr float kRowHeight = 30;
// Captions from x 10, 105 wide; sliders from x 120 to 15 points short of the right edge.
constexpr float kCaptionX = 10, kCaptionWidth = 105;
constexpr float kSliderX = 120, kSliderRightMargin = 15;

// A caption in the skin's panel look, its text shrinking to fit.
std::shared_ptr<platform::ui::Label> makeCaption(float y);
// A 0..100 slider at the row's top, width sliders wide, starting at value.
std::shared_ptr<platform::ui::Slider> makeSlider(float y, float width, float value, int tag);
// The balance sliders snap to their centre within three points of it.
bool snapsToCentre(float value);
// A level from a slider: rounded half away from zero.
int level(float value);
}  // namespace SPXBeautyPanelLayout

// SPXBeautyPanelLayout: the layout the skin, face and eyes panels share in their 107-point menu
// view: two rows of a caption at x 16 and a pin slider from x 84 (tops 19 and 62, 22 high), the
// captions centred on the sliders, and under a balance slider its three marks (left, even,
// right). It also makes the pins' texts: "<caption> <level>%", and for a balance "0%" at the
// centre or "<side> +<distance>%".
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Label;
class Slider;
class View;
}  // namespace platform::ui

class SPXPinSlider;
class SPXPinSliderDataSource;
class SPXPinSliderDelegate;

namespace SPXBeautyPanelLayout {
constexpr float kCaptionX = 16, kCaptionWidth = 70, kCaptionHeight = 12;
constexpr float kTopCaptionY = 25, kBottomCaptionY = 68;
constexpr float kSliderX = 84, kTopSliderY = 19, kBottomSliderY = 62, kSliderHeight = 22;
// The marks under a balance slider: 50 x 11 at y 84.
constexpr float kMarkY = 84, kMarkWidth = 50, kMarkHeight = 11;

// A one-row caption in the skin's panel look: clear, left-aligned, its text shrinking to fit.
std::shared_ptr<platform::ui::Label> makeCaption(const platform::graphics::Rect& frame);
// A 0..100 pin slider of style 1 at frame (its y corrected on the OS versions whose sliders sit
// low, by (h - 22) / 2 + extraLift), starting at value, with the menu view as pin text source
// and tracking delegate, skinned by the thumb and the given track look.
std::shared_ptr<SPXPinSlider> makeSlider(const platform::graphics::Rect& frame, float value, int tag,
                                         const std::weak_ptr<SPXPinSliderDataSource>& dataSource,
                                         const std::weak_ptr<SPXPinSliderDelegate>& delegate,
                                         void (*trackLook)(const std::shared_ptr<platform::ui::Slider>&),
                                         float extraLift = 0);
// A balance caption: two rows at (16, 59.5, 70, 25) for long-text languages, else one row at
// (16, 68, 70, 12).
void layoutBalanceCaption(const std::shared_ptr<platform::ui::Label>& caption, bool longText);
// The left, middle and right marks under a balance slider, for a slider length L: x 86,
// L / 2 + 61 and L + 36; left, centred and right aligned. Added to view.
std::array<std::shared_ptr<platform::ui::Label>, 3> makeBalanceMarks(const std::shared_ptr<platform::ui::View>& view,
                                                                      float sliderLength);
// Re-reads the marks' texts ("beauty_balance_left", "_mid", "_right").
void updateBalanceMarkTexts(const std::array<std::shared_ptr<platform::ui::Label>, 3>& marks);
// "<caption> <level>%".
std::string levelPinText(const std::string& caption, float value);
// d = value - 50: "0%" at 0, else the side's text, " +", |d| rounded and "%".
std::string balancePinText(float value);
// The balance sliders snap to their centre strictly between 47 and 53.
bool snapsToCentre(float value);
// A level from a slider: rounded half away from zero.
int level(float value);
}  // namespace SPXBeautyPanelLayout

// SPXPickerWrapperSlide: what the date and clock panels share: building the sliding part (a bar
// with Cancel and Done over a date wheel) and sliding it up or down from the panel's bottom edge.
#pragma once

#include <functional>
#include <memory>

#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Button;
class DatePicker;
class View;
}  // namespace platform::ui

namespace SPXPickerWrapperSlide {

// The sliding part's frame at rest, for a panel of the frame: (0, H - 260, W, 392).
platform::graphics::Rect restFrame(const platform::graphics::Rect& panelFrame);

struct Parts {
    std::shared_ptr<platform::ui::View> border;
    std::shared_ptr<platform::ui::Button> cancelButton;
    std::shared_ptr<platform::ui::Button> doneButton;
    std::shared_ptr<platform::ui::DatePicker> picker;
};

// The border view at its rest frame holding the skinned bar (0, 0, W, 44) with the localised
// Cancel (7, 7, 70, 30) and Done (W - 77, 7, 70, 30) buttons and a white wheel (0, 44, W, 348)
// with a Gregorian calendar showing the decoration clock's moment. Mode and locale are the
// caller's.
Parts build(const platform::graphics::Rect& panelFrame);

// Shows or hides the border view. Animated: 0.3 s between the rest frame and a zero-high frame at
// the panel's bottom, touches off meanwhile; `hidden` runs when an animated hide has ended.
void slide(const std::shared_ptr<platform::ui::View>& border, const platform::graphics::Rect& panelFrame, bool show,
           bool animated, std::function<void()> hidden);

}  // namespace SPXPickerWrapperSlide

#pragma once

#include <optional>
#include <string>

class SPXPinSlider;

namespace platform::ui {
class Event;
class TapGestureRecognizer;
class Touch;
}  // namespace platform::ui

// SPXPinSliderDataSource: the first source of the text a pin slider shows on its pin.
// Optional method: the default answers nullopt, and the slider then falls back to its callback
// or to the rounded value. Held weakly by the slider; main thread.
class SPXPinSliderDataSource {
public:
    virtual ~SPXPinSliderDataSource() = default;
    virtual std::optional<std::string> pinTextWithValueTrackingSlider(SPXPinSlider& slider) {
        (void)slider;
        return std::nullopt;
    }
};

// SPXPinSliderDelegate: told about the phases of a pin slider's touches and taps on its track.
// Every method is optional; the defaults let everything go ahead (YES) and do nothing.
// Held weakly by the slider; main thread.
class SPXPinSliderDelegate {
public:
    virtual ~SPXPinSliderDelegate() = default;
    // Before a touch is tracked; NO refuses the touch.
    virtual bool valueTrackingSlider_willBeginTrackingWithTouch_withEvent(SPXPinSlider& slider,
                                                                          const platform::ui::Touch& touch,
                                                                          platform::ui::Event* event) {
        (void)slider, (void)touch, (void)event;
        return true;
    }
    // Before every move of a tracked touch; NO ends tracking.
    virtual bool valueTrackingSlider_willContinueTrackingWithTouch_withEvent(SPXPinSlider& slider,
                                                                             const platform::ui::Touch& touch,
                                                                             platform::ui::Event* event) {
        (void)slider, (void)touch, (void)event;
        return true;
    }
    // Before a tap on the track sets the value; NO cancels the tap.
    virtual bool valueTrackingSlider_didTapped(SPXPinSlider& slider, platform::ui::TapGestureRecognizer& recognizer) {
        (void)slider, (void)recognizer;
        return true;
    }
    // After a touch ends or is cancelled, and before a tap sets the value; `ended` is always YES.
    virtual void valueTrackingSlider_didEndTracking(SPXPinSlider& slider, bool ended) { (void)slider, (void)ended; }
};

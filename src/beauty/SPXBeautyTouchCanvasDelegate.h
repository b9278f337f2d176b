// SPXBeautyTouchCanvasDelegate: what the beauty screen's touch canvas reports about a finger on
// the photo, in canvas points, with the touch tool the canvas is armed with. Begin and end come
// once per touch; moves only for the tools that follow the finger. Main thread.
#pragma once

#include "platform/graphics/Geometry.h"

namespace platform::ui {
class Touch;
}

class SPXBeautyTouchCanvasDelegate {
public:
    virtual ~SPXBeautyTouchCanvasDelegate() = default;
    // NO refuses the touch before anything is reported.
    virtual bool beautyTouchCanvas_shouldReceiveTouch(platform::ui::Touch& touch) {
        (void)touch;
        return true;
    }
    virtual void beautyTouchCanvas_didBeginTouchPoint_mode(platform::graphics::Point point, int mode) = 0;
    virtual void beautyTouchCanvas_didMoveTouchPoint_mode(platform::graphics::Point point, int mode) = 0;
    virtual void beautyTouchCanvas_didEndTouchPoint_mode(platform::graphics::Point point, int mode) = 0;
};

// platform::ui::ClickRow: the desktop's rule for the later clicks of a double (or triple) click,
// which a phone's screen never sees. A press that follows the last one within the double-click
// time and distance (measured from the last press, not the row's first, as SDL counts a button's
// clicks) is a later click of the row. Its touch may land only in the view the first press of
// the row reached, or in a view that was inside that view then (the touch routing's own hit test
// decides, through Touch::setReach; another view found: the touch lands nowhere). The views are
// held weakly; one gone or out of its window is never reached. So whatever the first click
// brought up under the pointer (a screen, a dialog, a menu, a pop-up, a panel, animated or not) or
// took away, the clicks meant for its view reach nothing, while a double tap on a view that stays
// reaches it each time. A press that would begin a row but reached nothing (dropped while a screen
// slid, or while the app took no touches) begins none: the person's next click is a first click
// and lands.
// Used by the desktop window (platform/host/WindowHost) and by tests that click as it does.
// Main thread only. Tests: tests/platform/ui/ClickRowTest.cpp, tests/platform/host/WindowHostTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

class View;

class ClickRow {
public:
    // The double-click time in seconds and distance on either axis (in the units the presses'
    // positions are given in; the desktop's window pixels).
    explicit ClickRow(double time = 0.5, double distance = 32) : time_(time), distance_(distance) {}
    void setLimits(double time, double distance) {
        time_ = time;
        distance_ = distance;
    }

    // Notes a press at `position` made at `seconds` and answers where its touches may land
    // (unset for the first click of a row: anywhere). Each press is followed by made().
    Touch::Reach press(graphics::Point position, double seconds);
    // The touches the press made (none: it made none); a row's first press keeps what its first
    // touch reached.
    void made(const std::vector<std::shared_ptr<Touch>>& touches);

private:
    struct Press {
        double seconds;
        graphics::Point position;
    };
    double time_, distance_;
    std::optional<Press> last_;
    bool later_ = false;
    // The view the row's first press reached (first) and the views inside it then.
    std::shared_ptr<std::vector<std::weak_ptr<View>>> firstViews_;
};

}  // namespace platform::ui

// platform::ui::Event: stands in for the phone's touch event (UIEvent of type touches): the set
// of touches on the screen at one moment, passed with every touch delivery.
// Reproduced: type, time stamp, all touches (event.allTouches.count tells one finger from two),
//   the touches of one view, of one window and of one gesture recogniser.
// One event object lives for a whole multi-touch sequence, as on the phone; the event source
// keeps its touch list current. Main thread only.
// Tests: tests/platform/ui/TouchDeliveryTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/ui/Responder.h"

namespace platform::ui {

class GestureRecognizer;
class View;
class Window;

enum class EventType { Touches = 0, Motion = 1, RemoteControl = 2 };

class Event : public foundation::Object {
public:
    Event();
    ~Event() override;

    EventType type() const { return EventType::Touches; }
    double timestamp() const { return timestamp_; }
    // Every touch of the sequence that has not ended (the ones ending in this delivery included).
    const TouchSet& allTouches() const { return touches_; }
    // The touches that landed in view (only that view, not its subviews').
    TouchSet touchesForView(const View* view) const;
    TouchSet touchesForWindow(const Window* window) const;
    TouchSet touchesForGestureRecognizer(const GestureRecognizer* recognizer) const;

    // ---- For the event source ----
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    void addTouch(const std::shared_ptr<Touch>& touch);
    void removeTouch(const Touch* touch);

private:
    TouchSet touches_;
    double timestamp_ = 0;
};

}  // namespace platform::ui

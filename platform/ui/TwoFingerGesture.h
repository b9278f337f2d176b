// platform::ui::two_finger: the rules the two-finger continuous recognisers (pinch, rotation)
// follow alike, written once for both: a third finger takes no part; the gesture begins once the
// fingers have moved past the recogniser's hysteresis and changes with every move after; a finger
// lifting ends it when it is under way and fails it before it began.
// Internal to platform/ui. Main thread only. Tests: tests/platform/ui/GestureRecognizerTest.cpp
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform::ui::two_finger {

inline bool isUnderWay(GestureRecognizerState state) {
    return state == GestureRecognizerState::Began || state == GestureRecognizerState::Changed;
}

// Touches that come while two are down take no part in the gesture.
inline void ignoreExtraTouches(GestureRecognizer& recognizer, const TouchSet& touches, Event* event) {
    for (const auto& touch : touches)
        if (recognizer.numberOfTouches() > 2) recognizer.ignoreTouch_forEvent(touch, event);
}

// The fingers moved at time now (the touches' own time stamp) and the gesture's value is next.
// Not yet begun, the gesture begins unless the move is still within the hysteresis; under way, it
// changes, velocity being the value's change per second since the last move. value, velocity and
// lastTime are the recogniser's own.
inline void followMove(GestureRecognizer& recognizer, CGFloat next, bool withinHysteresis, CGFloat& value,
                       CGFloat& velocity, double& lastTime, double now) {
    if (recognizer.state() == GestureRecognizerState::Possible) {
        if (withinHysteresis) return;
        value = next;
        lastTime = now;
        recognizer.setState(GestureRecognizerState::Began);
        return;
    }
    if (now > lastTime) velocity = static_cast<CGFloat>((next - value) / (now - lastTime));
    value = next;
    lastTime = now;
    if (isUnderWay(recognizer.state())) recognizer.setState(GestureRecognizerState::Changed);
}

// A finger lifted: the gesture ends when under way and fails when it had not begun.
inline void fingerLifted(GestureRecognizer& recognizer) {
    if (isUnderWay(recognizer.state()))
        recognizer.setState(GestureRecognizerState::Ended);
    else if (recognizer.state() == GestureRecognizerState::Possible)
        recognizer.setState(GestureRecognizerState::Failed);
}

}  // namespace platform::ui::two_finger

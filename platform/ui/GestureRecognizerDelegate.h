// platform::ui::GestureRecognizerDelegate: stands in for the phone's gesture recogniser delegate
// (UIGestureRecognizerDelegate): the arbitration hooks. Held weakly by the recogniser; every
// method is optional, and an absent answer is the phone's default (receive the touch, begin,
// no simultaneous recognition, no extra failure requirements).
// Called on the main thread. Tests: tests/platform/ui/GestureArbitrationTest.cpp
#pragma once

#include <memory>

namespace platform::ui {

class GestureRecognizer;
class Touch;

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    // Asked for each new touch before the recogniser sees it; NO keeps the touch from it.
    virtual bool gestureRecognizer_shouldReceiveTouch(GestureRecognizer& recognizer, Touch& touch) {
        (void)recognizer;
        (void)touch;
        return true;
    }
    // Asked when the recogniser is about to leave the possible state; NO makes it fail.
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
        (void)recognizer;
        return true;
    }
    // YES lets both recognise at once (either side's YES is enough).
    virtual bool gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(GestureRecognizer& recognizer,
                                                                                     GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
    // YES makes recognizer wait for other to fail (iOS 7's dynamic failure requirements).
    virtual bool gestureRecognizer_shouldRequireFailureOfGestureRecognizer(GestureRecognizer& recognizer,
                                                                          GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
    virtual bool gestureRecognizer_shouldBeRequiredToFailByGestureRecognizer(GestureRecognizer& recognizer,
                                                                            GestureRecognizer& other) {
        (void)recognizer;
        (void)other;
        return false;
    }
};

}  // namespace platform::ui

/*
 * Keeps the touches of one sequence in the order they were added and answers filtered copies of
 * that list by view, window or gesture recogniser.
 */
#include "platform/ui/Event.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

Event::Event() = default;
Event::~Event() = default;

TouchSet Event::touchesForView(const View* view) const {
    TouchSet result;
    for (const auto& touch : touches_)
        if (touch->view().get() == view) result.push_back(touch);
    return result;
}

TouchSet Event::touchesForWindow(const Window* window) const {
    TouchSet result;
    for (const auto& touch : touches_)
        if (touch->window().get() == window) result.push_back(touch);
    return result;
}

TouchSet Event::touchesForGestureRecognizer(const GestureRecognizer* recognizer) const {
    TouchSet result;
    // A null recogniser gives an empty set.
    for (const auto& touch : touches_)
        if (recognizer && recognizer->holdsTouch(touch.get())) result.push_back(touch);
    return result;
}

// A null touch or one already in the list is ignored, so adding the same touch twice leaves one
// entry.
void Event::addTouch(const std::shared_ptr<Touch>& touch) {
    if (touch && std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) touches_.push_back(touch);
}

void Event::removeTouch(const Touch* touch) {
    // Matches by identity and keeps the order of the touches that stay; a touch not in the list
    // changes nothing.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [&](const std::shared_ptr<Touch>& t) { return t.get() == touch; }),
                   touches_.end());
}

}  // namespace platform::ui

/*
 * Default touch handling: each hook hands the same touches and event to the same hook of
 * nextResponder(), so a touch climbs the chain until an override keeps it, or ends without effect
 * where nextResponder() answers null.
 */
#include "platform/ui/Responder.h"

namespace platform::ui {

Responder::~Responder() = default;

void Responder::touchesBegan_withEvent(const TouchSet& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesBegan_withEvent(touches, event);
}

void Responder::touchesMoved_withEvent(const TouchSet& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesMoved_withEvent(touches, event);
}

void Responder::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesEnded_withEvent(touches, event);
}

void Responder::touchesCancelled_withEvent(const TouchSet& touches, Event* event) {
    if (auto next = nextResponder()) next->touchesCancelled_withEvent(touches, event);
}

}  // namespace platform::ui

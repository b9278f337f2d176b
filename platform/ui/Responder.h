// platform::ui::Responder: stands in for the phone's responder (UIResponder): the chain that
// touches travel along when a view does not handle them, and the first-responder status that
// text input relies on.
// Reproduced: nextResponder (a view's is its controller when it is a controller's root view,
//   otherwise its superview; a window's is the application), the four touch hooks whose default
//   passes the touches to the next responder, and becoming and resigning first responder (held
//   per window; see View and Window).
// Left out: motion and remote-control events, input views and key commands (no caller needs
//   them). Main thread only.
// Tests: tests/platform/ui/TouchDeliveryTest.cpp
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Object.h"

namespace platform::ui {

class Event;
class Touch;

// The touches of one delivery (the phone passes a set; order carries no meaning).
using TouchSet = std::vector<std::shared_ptr<Touch>>;

class Responder : public foundation::Object {
public:
    ~Responder() override;

    // The next responder along the chain; nullptr at its end.
    virtual std::shared_ptr<Responder> nextResponder() const { return nullptr; }

    // Touch hooks. The defaults hand the touches to the next responder, as the phone does; a
    // subclass that overrides one handles the touches itself (and may call the base to forward).
    virtual void touchesBegan_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesMoved_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesEnded_withEvent(const TouchSet& touches, Event* event);
    virtual void touchesCancelled_withEvent(const TouchSet& touches, Event* event);

    // First responder: canBecomeFirstResponder is NO by default; becomeFirstResponder answers
    // whether this responder is the first responder afterwards. The base class keeps no state:
    // views keep it in their window.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    virtual bool isFirstResponder() const { return false; }
};

}  // namespace platform::ui

// platform::ui::AlertViewDelegate: stands in for the phone's alert view delegate
// (UIAlertViewDelegate). Every method is optional (the defaults do nothing); held weakly.
// Tests: tests/platform/ui/AlertViewTest.cpp
#pragma once

namespace platform::ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // A button was tapped (before the alert goes).
    virtual void alertView_clickedButtonAtIndex(AlertView& alertView, int buttonIndex) { (void)alertView, (void)buttonIndex; }
    virtual void alertViewCancel(AlertView& alertView) { (void)alertView; }
    virtual void willPresentAlertView(AlertView& alertView) { (void)alertView; }
    virtual void didPresentAlertView(AlertView& alertView) { (void)alertView; }
    virtual void alertView_willDismissWithButtonIndex(AlertView& alertView, int buttonIndex) {
        (void)alertView, (void)buttonIndex;
    }
    virtual void alertView_didDismissWithButtonIndex(AlertView& alertView, int buttonIndex) {
        (void)alertView, (void)buttonIndex;
    }
};

}  // namespace platform::ui

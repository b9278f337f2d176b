// platform::ui::ActionSheetDelegate: stands in for the phone's action sheet delegate
// (UIActionSheetDelegate). Every method is optional (the defaults do nothing); held weakly.
// Tests: tests/platform/ui/ActionSheetTest.cpp
#pragma once

namespace platform::ui {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    // A button was tapped (before the sheet goes).
    virtual void actionSheet_clickedButtonAtIndex(ActionSheet& actionSheet, int buttonIndex) {
        (void)actionSheet, (void)buttonIndex;
    }
    virtual void actionSheetCancel(ActionSheet& actionSheet) { (void)actionSheet; }
    virtual void willPresentActionSheet(ActionSheet& actionSheet) { (void)actionSheet; }
    virtual void didPresentActionSheet(ActionSheet& actionSheet) { (void)actionSheet; }
    virtual void actionSheet_willDismissWithButtonIndex(ActionSheet& actionSheet, int buttonIndex) {
        (void)actionSheet, (void)buttonIndex;
    }
    virtual void actionSheet_didDismissWithButtonIndex(ActionSheet& actionSheet, int buttonIndex) {
        (void)actionSheet, (void)buttonIndex;
    }
};

}  // namespace platform::ui

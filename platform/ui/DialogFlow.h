// platform::ui::dialog_flow: the steps the platform's own dialogs (AlertView, ActionSheet) take
// alike on their way on and off the overlay window, written once for both. Each dialog names its
// delegate's calls; the steps keep the order the dialogs promise:
// - present: the delegate hears willPresent when the dialog goes on screen, didPresent when its
//   fade-in ends (both skipped once the dialog or its delegate is gone);
// - a button tap: clickedButtonAtIndex, then the dismissal with that index; taps while the
//   dialog is going away do nothing;
// - dismiss: willDismiss at once, didDismiss when the dialog is gone; a second dismissal while
//   the first runs, or one of a dialog not shown or queued, does nothing.
// Internal to platform/ui. Main thread only. Tests: tests/platform/ui/AlertViewTest.cpp,
// ActionSheetTest.cpp
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Button.h"

namespace platform::ui::dialog_flow {

// A dialog button titled title, telling dialog's tapped(index) of its taps while dialog lives.
template <class Dialog>
std::shared_ptr<Button> makeButton(Dialog& dialog, int index, const std::string& title,
                                   AlertOverlayWindow::ButtonStyle style, void (Dialog::*tapped)(int)) {
    auto button = AlertOverlayWindow::makeDialogButton(title, style);
    std::weak_ptr<foundation::Object> weak = dialog.weak_from_this();
    button->addTarget_action_forControlEvents(weak, "buttonTapped:", [weak, index, tapped](Control&, Event*) {
        if (auto self = std::static_pointer_cast<Dialog>(weak.lock())) ((*self).*tapped)(index);
    }, kControlEventTouchUpInside);
    return button;
}

// Takes a dialog's buttons and the separator lines that go with them off it, ready to be made anew.
inline void removeButtons(std::vector<std::shared_ptr<Button>>& buttons,
                          std::vector<std::shared_ptr<View>>& separators) {
    for (const auto& button : buttons) button->removeFromSuperview();
    for (const auto& line : separators) line->removeFromSuperview();
    buttons.clear();
    separators.clear();
}

// A separator line of the grey white, added to container (the layout gives it its frame).
inline std::shared_ptr<View> addSeparator(View& container, CGFloat white) {
    auto line = std::make_shared<View>();
    line->setBackgroundColor(Color::white(white));
    container.addSubview(line);
    return line;
}

// Shows dialog (built and sized already) at placement, or queues it behind the dialogs before it.
template <class Dialog, class Delegate>
void present(Dialog& dialog, AlertOverlayWindow::Placement placement, void (Delegate::*willPresent)(Dialog&),
             void (Delegate::*didPresent)(Dialog&), bool systemDialog = false) {
    auto self = std::static_pointer_cast<Dialog>(dialog.shared_from_this());
    std::weak_ptr<Dialog> weak = self;
    auto tell = [weak](void (Delegate::*call)(Dialog&)) {
        return [weak, call] {
            auto shown = weak.lock();
            if (auto delegate = shown ? shown->delegate() : nullptr) ((*delegate).*call)(*shown);
        };
    };
    AlertOverlayWindow::present(self, placement, tell(willPresent), tell(didPresent), systemDialog);
}

// Takes dialog off the screen after a tap on buttonIndex (or by a caller). dismissing is the
// dialog's own flag: set from willDismiss until the dialog is gone.
template <class Dialog, class Delegate>
void dismiss(Dialog& dialog, bool& dismissing, int buttonIndex, bool animated,
             void (Delegate::*willDismiss)(Dialog&, int), void (Delegate::*didDismiss)(Dialog&, int)) {
    if (dismissing || !AlertOverlayWindow::isPresentedOrQueued(&dialog)) return;
    dismissing = true;
    auto self = std::static_pointer_cast<Dialog>(dialog.shared_from_this());
    if (auto delegate = dialog.delegate()) ((*delegate).*willDismiss)(dialog, buttonIndex);
    std::weak_ptr<Dialog> weak = self;
    bool* flag = &dismissing;  // lives as long as the dialog, which the callback locks first
    AlertOverlayWindow::dismiss(&dialog, animated, [weak, flag, buttonIndex, didDismiss] {
        auto gone = weak.lock();
        if (!gone) return;
        *flag = false;
        if (auto delegate = gone->delegate()) ((*delegate).*didDismiss)(*gone, buttonIndex);
    });
}

// A tap on the button of index: the delegate hears of it, then the dialog is dismissed with it.
template <class Dialog, class Delegate>
void buttonTapped(Dialog& dialog, bool dismissing, int index, void (Delegate::*clicked)(Dialog&, int)) {
    if (dismissing) return;
    auto keep = dialog.shared_from_this();
    if (auto delegate = dialog.delegate()) ((*delegate).*clicked)(dialog, index);
    dialog.dismissWithClickedButtonIndex_animated(index, true);
}

}  // namespace platform::ui::dialog_flow

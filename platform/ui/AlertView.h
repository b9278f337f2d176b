// platform::ui::AlertView: stands in for the phone's system alert (UIAlertView), drawn by the
// platform itself in its overlay window (AlertOverlayWindow).
// Reproduced:
// - made empty, then initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles (the
//   cancel button, when given, is index 0 and the others follow from 1; without it the others
//   start at 0 and cancelButtonIndex is -1); addButtonWithTitle answers the new index;
//   buttonTitleAtIndex, numberOfButtons, firstOtherButtonIndex, a settable cancelButtonIndex;
// - show puts the alert in the middle of the screen over a dimmed background (one alert at a
//   time, the others wait in order); the delegate hears willPresent when it goes on screen and
//   didPresent when its fade-in ends;
// - a tap on a button: alertView_clickedButtonAtIndex, then the dismissal with that index;
//   dismissWithClickedButtonIndex_animated (any index, -1 too): willDismiss, then didDismiss when
//   it is gone (at once without animation); a second dismissal does nothing;
// - the look: a 280-point-wide white box, bold title and message centred and wrapped, buttons
//   44 points high (two side by side with the cancel button on the left, otherwise stacked with
//   the cancel button last); views a caller adds to the alert (a spinner) stay on top;
// - the class name "UIAlertView", and a registry of alert classes by name (registerAlertViewClass,
//   alertViewWithClassName) for callers that choose their alert class from settings; show,
//   dismissWithClickedButtonIndex_animated and the init step are virtual for such classes.
// Left out: text-input alert styles. Main thread only. Tests: tests/platform/ui/AlertViewTest.cpp
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui {

class AlertViewDelegate;
class Button;
class Label;

class AlertView : public View {
public:
    static constexpr CGFloat kWidth = 280;
    static constexpr CGFloat kButtonHeight = 44;

    using Factory = std::function<std::shared_ptr<AlertView>()>;
    // Registers a class of alerts under a name ("UIAlertView" is there from the start).
    static void registerAlertViewClass(const std::string& name, Factory factory);
    // A new, empty alert of the class registered under name; nullptr for an unknown name.
    static std::shared_ptr<AlertView> alertViewWithClassName(const std::string& name);

    AlertView();
    ~AlertView() override;
    std::string className() const override { return "UIAlertView"; }

    // The phone's initialiser, as the step after construction.
    virtual void initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        std::optional<std::string> title, std::optional<std::string> message, std::weak_ptr<AlertViewDelegate> delegate,
        std::optional<std::string> cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // ---- Buttons ----
    int addButtonWithTitle(const std::string& title);
    // nullopt for an index out of range.
    std::optional<std::string> buttonTitleAtIndex(int index) const;
    int numberOfButtons() const { return static_cast<int>(buttonTitles_.size()); }
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    void setCancelButtonIndex(int index);
    // The first button that is not the cancel button; -1 when there is none.
    int firstOtherButtonIndex() const;
    // The button view of an index (made when the alert is laid out); nullptr out of range.
    std::shared_ptr<Button> buttonAtIndex(int index);

    // ---- Showing ----
    // The system's own question rather than the app's alert (see AlertOverlayWindow::present);
    // set before show.
    void setSystemDialog(bool value) { systemDialog_ = value; }
    bool isSystemDialog() const { return systemDialog_; }
    virtual void show();
    virtual void dismissWithClickedButtonIndex_animated(int buttonIndex, bool animated);
    // On screen (not waiting, not on its way out).
    bool isVisible() const;

    // The alert's own parts (for tests and screenshots).
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& messageLabel() const { return messageLabel_; }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;

private:
    void buildParts();
    void buttonTapped(int index);
    // The y where the buttons start, and the height of the whole alert.
    CGFloat textHeight() const;
    std::vector<int> buttonOrder() const;

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttonTitles_;
    int cancelButtonIndex_ = -1;
    bool dismissing_ = false;
    bool systemDialog_ = false;

    std::shared_ptr<View> content_;  // the box's own parts, below views a caller adds
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> messageLabel_;
    std::vector<std::shared_ptr<Button>> buttons_;
    std::vector<std::shared_ptr<View>> separators_;
};

}  // namespace platform::ui

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace platform::ui {
class Button;
class Event;
class ImageView;
class Label;
}  // namespace platform::ui

// SPXCustomAlertView: the application's own modal alert. It dims the whole screen (black at
// alpha 0.5), shows a skinned box 265 points wide in its middle with an optional title, a
// message and one or two buttons, runs the callback of the button tapped and goes away.
//
// A throw-away object: make one with a factory below, call one show operation once and keep no
// reference; the top window keeps the alert alive until it is removed. Several alerts may be on
// screen at once, each above the ones shown before it.
// A button's action runs once, before the alert starts to fade (so an alert shown by the action
// sits above the fading one); the other button's action is dropped unrun, and a second tap
// during the fade runs nothing.
// Styles colour the right button's text of a two-button alert: 0 colour key 57 (as the left
// button), 1 colour key 10, 2 colour key 67 (red, for deleting or discarding); any other value
// behaves as 0.
// A nil or empty title means no title (the message moves up); a nil message is 0 high.
// Main thread only. Tests: tests/ui/panels/SPXCustomAlertViewTest.cpp
class SPXCustomAlertView : public platform::ui::View {
public:
    using Action = std::function<void()>;
    using Rect = platform::graphics::Rect;

    // ---- Creation ----
    // The frame of the screen bounds fixed to portrait, style 0.
    static std::shared_ptr<SPXCustomAlertView> init();
    static std::shared_ptr<SPXCustomAlertView> initWithStyle(std::int32_t style);
    static std::shared_ptr<SPXCustomAlertView> initWithFrame(const Rect& frame);
    // The designated initialiser: the dimming background, an empty box with the same frame.
    static std::shared_ptr<SPXCustomAlertView> initWithFrame_style(const Rect& frame, std::int32_t style);

    // Use the factories: the box is added in the init step that follows construction (or, for an
    // alert made with std::make_shared alone, by its first show).
    SPXCustomAlertView(const Rect& frame, std::int32_t style);
    ~SPXCustomAlertView() override;
    std::string className() const override { return "SPXCustomAlertView"; }

    // ---- Showing (texts and actions may be nil) ----
    // One button titled with the localised "OK", no action.
    void showMessage_animated(std::optional<std::string> message, bool animated);
    void showMessage_withButtonText_action_animated(std::optional<std::string> message,
                                                    std::optional<std::string> buttonText, Action action,
                                                    bool animated);
    // Title in the skin's title colour.
    void showTitle_message_withButtonText_action_animated(std::optional<std::string> title,
                                                          std::optional<std::string> message,
                                                          std::optional<std::string> buttonText, Action action,
                                                          bool animated);
    // titleColor: 0xRRGGBB, or -1 for the skin's title colour.
    void showTitle_titleColor_message_withButtonText_action_animated(std::optional<std::string> title,
                                                                    std::int64_t titleColor,
                                                                    std::optional<std::string> message,
                                                                    std::optional<std::string> buttonText,
                                                                    Action action, bool animated);
    void showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        std::optional<std::string> message, std::optional<std::string> leftButtonText, Action leftButtonAction,
        std::optional<std::string> rightButtonText, Action rightButtonAction, bool animated);
    // The title always takes the skin's title colour.
    void showTitle_message_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        std::optional<std::string> title, std::optional<std::string> message,
        std::optional<std::string> leftButtonText, Action leftButtonAction,
        std::optional<std::string> rightButtonText, Action rightButtonAction, bool animated);

    // ---- Hiding ----
    // Removes the alert at once: no animation, no action runs, the stored actions stay.
    void hideAlerView();
    // Removes every alert that is a direct subview of the top window, at once, running no action.
    static void hideAllCustomAlertView();

    // Adds the alert to the top window, frontmost, with the bounce when animated (called by every
    // show operation). Without any window the alert is not shown.
    void showAlertView();

    // ---- Button targets (touch up inside) ----
    void tapSingleButton(platform::ui::Button* sender);
    void tapLeftButton();
    void tapRightButton();

    // ---- Properties ----
    const std::shared_ptr<platform::ui::View>& alertView() const { return alertView_; }
    void setAlertView(std::shared_ptr<platform::ui::View> view) { alertView_ = std::move(view); }
    const Action& singleButtonActionBlock() const { return singleButtonActionBlock_; }
    void setSingleButtonActionBlock(Action action) { singleButtonActionBlock_ = std::move(action); }
    const Action& leftButtonActionBlock() const { return leftButtonActionBlock_; }
    void setLeftButtonActionBlock(Action action) { leftButtonActionBlock_ = std::move(action); }
    const Action& rightButtonActionBlock() const { return rightButtonActionBlock_; }
    void setRightButtonActionBlock(Action action) { rightButtonActionBlock_ = std::move(action); }
    bool isAnimated() const { return isAnimated_; }
    void setIsAnimated(bool animated) { isAnimated_ = animated; }
    std::int32_t style() const { return style_; }
    void setStyle(std::int32_t style) { style_ = style; }

    // While the alert fades out after a tap it still takes every touch inside it (and does nothing
    // with it), so a quick second tap reaches neither its buttons nor the screen below.
    std::shared_ptr<platform::ui::View> hitTest_withEvent(platform::graphics::Point point,
                                                          platform::ui::Event* event) override;

    // The key under which the entrance bounce is added to the box's layer.
    static constexpr const char* kBouncingAnimationKey = "alertViewBouncing";

private:
    struct TopPart;

    void initWithFrame_style();
    // An alert made with std::make_shared alone gets its dimming and box on its first show.
    void ensureBox();
    // Builds the box top part (title, message, separators) and answers its height T.
    TopPart buildTopPart(const std::optional<std::string>& title, std::optional<std::int64_t> titleColor,
                         const std::optional<std::string>& message, platform::graphics::CGFloat titleSeparatorHeight);
    // The colour key of the right button's text for the current style.
    std::uint32_t rightButtonColorKey() const;
    // Fades the alert out and removes it, or removes it at once when not animated.
    void dismissAfterTap();
    std::shared_ptr<platform::ui::Button> makeButton(const Rect& frame, const char* selector,
                                                     std::function<void(SPXCustomAlertView&, platform::ui::Button&)> tap);

    std::shared_ptr<platform::ui::View> alertView_;
    Action singleButtonActionBlock_;
    Action leftButtonActionBlock_;
    Action rightButtonActionBlock_;
    bool isAnimated_ = false;
    bool fadingOut_ = false;
    std::int32_t style_ = 0;
};

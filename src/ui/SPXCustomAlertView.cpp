/*
 * Builds and runs a modal alert: a dimmed full-frame view holding a 265-point box with an optional
 * title, a message and one or two buttons. The shorter show calls fill in defaults and forward to
 * one of two full versions, which stack the shared top part and the buttons, size and centre the
 * box, then put the alert in the current top window. Heights are measured with each label's own
 * font, so a label is skinned before it is measured and framed after. A tap takes the stored
 * action out, runs it and then dismisses the alert, with a fade if it was shown animated.
 */
#include "ui/SPXCustomAlertView.h"

#include <utility>
#include <vector>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/SPXUtility+View.h"
#include "foundation/SPXUtility.h"
#include "foundation/UIColorSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/MediaTimingFunction.h"
#include "platform/ui/Transform3D.h"
#include "platform/ui/Window.h"
#include "skin/SPXSkinModel.h"
#include "skin/UIView+Skin.h"

using platform::graphics::CGFloat;
using platform::graphics::Color;
using platform::graphics::EdgeInsets;
using platform::graphics::LineBreakMode;
using platform::graphics::Rect;
using platform::graphics::Size;
using platform::graphics::TextAlignment;
using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace {

// Box geometry, in points.
constexpr CGFloat kBoxWidth = 265;
// The text column is centred: 20 left, 225 of text and 20 right make up the 265-point box.
constexpr CGFloat kTextX = 20;
constexpr CGFloat kTextWidth = 225;
// The width has to equal kTextWidth, or text would be measured with other line breaks than the
// label draws. The height caps what a long text can claim at 1000 points.
constexpr Size kMeasureLimit{225, 1000};
constexpr CGFloat kButtonLabelTop = 18;
// Covers the 18 points above the label (kButtonLabelTop) and the same below it: a 20-point row
// gives a 56-point button.
constexpr CGFloat kButtonExtraHeight = 36;  // button height = label height + 36
constexpr CGFloat kShortTextHeight = 20;    // a title or message at most this high is one row

// Skin keys of the box.
constexpr std::uint32_t kTitleFontKey = 22;
constexpr std::uint32_t kTextFontKey = 16;
constexpr std::uint32_t kTextColorKey = 57;
constexpr std::uint32_t kSeparatorColorKey = 40;
constexpr std::uint32_t kPanelColorKey = 30;
constexpr std::uint32_t kPressedColorKey = 32;

// A missing text and an empty one count alike, so an empty title gets neither a label nor a rule.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

void applyFont(const std::shared_ptr<View>& view, std::uint32_t fontKey, std::uint32_t colorKey) {
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithFontKey(fontKey)->color(colorKey));
}

void applyColor(const std::shared_ptr<View>& view, std::uint32_t colorKey) {
    UIViewSkin::applySkin(view, SPXSkinModel::skinModelWithColorKey(colorKey));
}

// An image request of two tinted layers (layer 0 drawn first).
SPXSkinModelPtr layeredImage(const char* name, const EdgeInsets& insets, std::uint32_t below, std::uint32_t above) {
    return SPXSkinModel::skinModelWithImageName(std::string(name))
        ->capInsets(insets)
        ->layerModels(std::vector<SPXSkinModelPtr>{SPXSkinModel::skinModelWithColorKey(below),
                                                   SPXSkinModel::skinModelWithColorKey(above)});
}

// A button's background for normal (layers 40, 30) and highlighted (layers 40, 32).
void skinButtonBackground(const std::shared_ptr<Button>& button, const char* name, const EdgeInsets& insets) {
    UIViewSkin::applySkin(button, layeredImage(name, insets, kSeparatorColorKey, kPanelColorKey)
                                      ->destination(SPXSkinImageDestinationBackground)
                                      ->state(platform::ui::kControlStateNormal));
    UIViewSkin::applySkin(button, layeredImage(name, insets, kSeparatorColorKey, kPressedColorKey)
                                      ->destination(SPXSkinImageDestinationBackground)
                                      ->state(platform::ui::kControlStateHighlighted));
}

std::shared_ptr<ImageView> makeSeparator(const Rect& frame) {
    auto separator = std::make_shared<ImageView>(frame);
    applyColor(separator, kSeparatorColorKey);
    return separator;
}

// A label that takes no part in touches, on a clear background.
std::shared_ptr<Label> makeLabel(const Rect& frame) {
    auto label = std::make_shared<Label>(frame);
    label->setBackgroundColor(Color::clear());
    return label;
}

// Reads the font from the label, so the font skin must already be applied to it. Without text the
// height is 0 and the row takes no space.
CGFloat wrappedHeight(const std::optional<std::string>& text, const std::shared_ptr<Label>& label) {
    if (!hasText(text)) return 0;
    return NSStringSPXAdditions::compatibleSizeWithFont_constrainedToSize(*text, label->font(), kMeasureLimit).height;
}

// Measures without a width limit, so a long button text still counts as one row; fitting it into
// the button is left to the label.
CGFloat singleRowHeight(const std::optional<std::string>& text, const std::shared_ptr<Label>& label) {
    return NSStringSPXAdditions::compatibleSizeWithFont(text.value_or(""), label->font()).height;
}

}  // namespace

// The upper panel and its computed height. The view's own frame still has height 0 when
// buildTopPart returns; the caller sets it to the full height before adding the bottom hairline,
// whose width is read from that frame.
struct SPXCustomAlertView::TopPart {
    std::shared_ptr<ImageView> view;
    CGFloat height = 0;
};

// ---- Creation ----

SPXCustomAlertView::SPXCustomAlertView(const Rect& frame, std::int32_t style) : View(frame), style_(style) {}

SPXCustomAlertView::~SPXCustomAlertView() = default;

// Uses the portrait screen bounds and style 0, which gives the right button the same text colour
// as the left one.
std::shared_ptr<SPXCustomAlertView> SPXCustomAlertView::init() {
    return initWithFrame_style(SPXUtility::screenBoundsFixedToPortraitOrientation(), 0);
}

std::shared_ptr<SPXCustomAlertView> SPXCustomAlertView::initWithStyle(std::int32_t style) {
    return initWithFrame_style(SPXUtility::screenBoundsFixedToPortraitOrientation(), style);
}

std::shared_ptr<SPXCustomAlertView> SPXCustomAlertView::initWithFrame(const Rect& frame) {
    return initWithFrame_style(frame, 0);
}

std::shared_ptr<SPXCustomAlertView> SPXCustomAlertView::initWithFrame_style(const Rect& frame, std::int32_t style) {
    // Setup runs after make_shared rather than in the constructor, since shared_from_this, which
    // the button wiring uses, works only once a shared_ptr owns the alert.
    auto alert = std::make_shared<SPXCustomAlertView>(frame, style);
    alert->initWithFrame_style();
    return alert;
}

void SPXCustomAlertView::initWithFrame_style() {
    setBackgroundColor(UIColorSPXAdditions::colorWithRGB_WithAlpha(0, 0.5f));
    // The box starts with the alert's frame as a placeholder; the show methods replace it with the
    // real size once the texts are measured.
    alertView_ = std::make_shared<View>(frame());
    addSubview(alertView_);
}

// Lets an alert constructed directly, without the init factories, be shown as well: the box is
// then built on the first show call.
void SPXCustomAlertView::ensureBox() {
    if (!alertView_) initWithFrame_style();
}

// ---- Showing ----

void SPXCustomAlertView::showMessage_animated(std::optional<std::string> message, bool animated) {
    // With no action given, a tap on the localized OK button just dismisses the alert.
    showMessage_withButtonText_action_animated(std::move(message), SPXLocalizedString("OK"), nullptr, animated);
}

void SPXCustomAlertView::showMessage_withButtonText_action_animated(std::optional<std::string> message,
                                                                    std::optional<std::string> buttonText,
                                                                    Action action, bool animated) {
    // Passes no title and -1 as its colour, the value buildTopPart takes to mean the skin's own
    // text colour.
    showTitle_titleColor_message_withButtonText_action_animated(std::nullopt, -1, std::move(message),
                                                                std::move(buttonText), std::move(action), animated);
}

void SPXCustomAlertView::showTitle_message_withButtonText_action_animated(std::optional<std::string> title,
                                                                          std::optional<std::string> message,
                                                                          std::optional<std::string> buttonText,
                                                                          Action action, bool animated) {
    showTitle_titleColor_message_withButtonText_action_animated(std::move(title), -1, std::move(message),
                                                                std::move(buttonText), std::move(action), animated);
}

// Lays out title, rule and message from the top down and returns the total height. With no title
// and a 20-point message: margin 20, message at 20, height 20 + 20 + 20 = 60. With a 27-point
// title the rule lies at 18 + 27 + 18 = 63, the message starts at 15 + 27 + 37 = 79, and a
// 20-point message ends the part at 114.
SPXCustomAlertView::TopPart SPXCustomAlertView::buildTopPart(const std::optional<std::string>& title,
                                                             std::optional<std::int64_t> titleColor,
                                                             const std::optional<std::string>& message,
                                                             CGFloat titleSeparatorHeight) {
    TopPart top;
    top.view = std::make_shared<ImageView>(Rect{0, 0, kBoxWidth, 0});
    alertView_->addSubview(top.view);

    // The title and the rule under it; the margin around the message follows from it.
    CGFloat t = 0;
    CGFloat margin = 20;
    // Stays true without a title, so a lone one-row message is centred.
    bool shortTitle = true;
    if (hasText(title)) {
        auto titleLabel = makeLabel(Rect{});
        titleLabel->setNumberOfLines(0);
        titleLabel->setLineBreakMode(LineBreakMode::WordWrapping);
        // Both nullopt (two-button alerts) and -1 mean no colour of its own. The 64-bit type keeps
        // -1 apart from every 32-bit RGB value, so white or black can still be asked for.
        if (titleColor && *titleColor != -1) {
            UIViewSkin::applySkin(titleLabel, SPXSkinModel::skinModelWithFontKey(kTitleFontKey));
            titleLabel->setTextColor(UIColorSPXAdditions::colorWithRGB(static_cast<std::uint32_t>(*titleColor)));
        } else {
            applyFont(titleLabel, kTitleFontKey, kTextColorKey);
        }
        // Comes after both branches because each of them sets the font that the measurement reads.
        t = wrappedHeight(title, titleLabel);
        titleLabel->setFrame(Rect{kTextX, 18, kTextWidth, t});
        titleLabel->setText(*title);
        top.view->addSubview(titleLabel);
        top.view->addSubview(makeSeparator(Rect{3, 18 + t + 18, 259, titleSeparatorHeight}));
        margin = 15;
        shortTitle = t <= kShortTextHeight;
    }

    // The message, centred only when it and the title are one row each.
    auto messageLabel = makeLabel(Rect{});
    messageLabel->setNumberOfLines(0);
    messageLabel->setLineBreakMode(LineBreakMode::WordWrapping);
    applyFont(messageLabel, kTextFontKey, kTextColorKey);
    const CGFloat h = wrappedHeight(message, messageLabel);
    // The 37 is the title's 18 points above and 18 below plus one point for the rule, so the
    // message starts the margin's 15 points beneath that.
    const CGFloat y = hasText(title) ? margin + t + 37 : margin;
    messageLabel->setFrame(Rect{kTextX, y, kTextWidth, h});
    messageLabel->setText(message.value_or(""));
    messageLabel->setTextAlignment(shortTitle && h <= kShortTextHeight ? TextAlignment::Center : TextAlignment::Left);
    top.view->addSubview(messageLabel);

    // The margin above the message is repeated below it. With neither title nor message the part
    // is still 40 points high.
    top.height = y + h + margin;
    return top;
}

std::shared_ptr<Button> SPXCustomAlertView::makeButton(
    const Rect& frame, const char* selector, std::function<void(SPXCustomAlertView&, Button&)> tap) {
    auto button = std::make_shared<Button>(frame);
    // Throws if no shared_ptr owns the alert. The reference is weak because the alert holds its
    // box, the box holds the button and the button holds this closure; a strong one would close a
    // cycle and the alert would never be freed.
    std::weak_ptr<SPXCustomAlertView> weakSelf = std::static_pointer_cast<SPXCustomAlertView>(shared_from_this());
    button->addTarget_action_forControlEvents(
        weakSelf, selector,
        [weakSelf, tap = std::move(tap)](platform::ui::Control& sender, platform::ui::Event*) {
            // The lock also keeps the alert alive for the length of the tap handler; a tap
            // arriving after its release does nothing.
            auto self = weakSelf.lock();
            if (!self) return;
            // The cast holds because this handler is registered only on the Button created above.
            tap(*self, static_cast<Button&>(sender));
        },
        platform::ui::kControlEventTouchUpInside);
    return button;
}

void SPXCustomAlertView::showTitle_titleColor_message_withButtonText_action_animated(
    std::optional<std::string> title, std::int64_t titleColor, std::optional<std::string> message,
    std::optional<std::string> buttonText, Action action, bool animated) {
    // Must come first: buildTopPart and the button code add their views to the box without
    // checking that it exists.
    ensureBox();
    singleButtonActionBlock_ = std::move(action);
    isAnimated_ = animated;

    TopPart top = buildTopPart(title, titleColor, message, 0.5f);
    const CGFloat T = top.height;

    // The height is 0 for now, as it depends on the label's font; the final frame is set below
    // once the text is measured.
    auto button = makeButton(Rect{0, T, kBoxWidth, 0}, "tapSingleButton:",
                             [](SPXCustomAlertView& self, Button& sender) { self.tapSingleButton(&sender); });
    alertView_->addSubview(button);
    auto buttonLabel = makeLabel(Rect{});
    buttonLabel->setTextAlignment(TextAlignment::Center);
    applyFont(buttonLabel, kTextFontKey, kTextColorKey);
    const CGFloat b = singleRowHeight(buttonText, buttonLabel);
    buttonLabel->setFrame(Rect{kTextX, kButtonLabelTop, kTextWidth, b});
    buttonLabel->setText(buttonText.value_or(""));
    button->addSubview(buttonLabel);

    // Example: a 20-point row makes B = 56; with a top part of T = 60 the box is 116 points high.
    const CGFloat B = b + kButtonExtraHeight;
    top.view->setFrame(Rect{0, 0, kBoxWidth, T});
    button->setFrame(Rect{0, T, kBoxWidth, B});
    // Lies on the last half point of the top part, inset one point on each side: 265 - 2 = 263
    // wide.
    top.view->addSubview(makeSeparator(Rect{1, T - 0.5f, top.view->frame().size.width - 2, 0.5f}));

    UIViewSkin::applySkin(top.view, layeredImage("bg_popup_top", EdgeInsets{23, 6, 23, 6}, kSeparatorColorKey,
                                                 kPanelColorKey));
    skinButtonBackground(button, "bg_popup_bottom", EdgeInsets{23, 6, 23, 6});

    // Centres within the alert's own frame, not the window's. In a 320 by 568 frame a 116-point
    // box lands at x = 27.5, y = 226.
    const Rect bounds = frame();
    alertView_->setFrame(
        Rect{(bounds.size.width - kBoxWidth) / 2, (bounds.size.height - T - B) / 2, kBoxWidth, T + B});
    showAlertView();
}

void SPXCustomAlertView::showMessage_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
    std::optional<std::string> message, std::optional<std::string> leftButtonText, Action leftButtonAction,
    std::optional<std::string> rightButtonText, Action rightButtonAction, bool animated) {
    showTitle_message_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
        std::nullopt, std::move(message), std::move(leftButtonText), std::move(leftButtonAction),
        std::move(rightButtonText), std::move(rightButtonAction), animated);
}

// The style affects nothing but the right button's text colour; a value other than 1 or 2 falls
// back to the common text colour.
std::uint32_t SPXCustomAlertView::rightButtonColorKey() const {
    switch (style_) {
        case 1: return 10;
        case 2: return 67;
        default: return kTextColorKey;
    }
}

void SPXCustomAlertView::showTitle_message_withLeftButtonText_leftButtonAction_rightButtonText_rightButtonAction_animated(
    std::optional<std::string> title, std::optional<std::string> message,
    std::optional<std::string> leftButtonText, Action leftButtonAction,
    std::optional<std::string> rightButtonText, Action rightButtonAction, bool animated) {
    ensureBox();
    leftButtonActionBlock_ = std::move(leftButtonAction);
    rightButtonActionBlock_ = std::move(rightButtonAction);
    isAnimated_ = animated;

    // Two-button alerts take no title colour and draw the rule under the title one point thick,
    // against half a point with a single button.
    TopPart top = buildTopPart(title, std::nullopt, message, 1.0f);
    const CGFloat T = top.height;

    auto leftButton = makeButton(Rect{0, 0, 132, 0}, "tapLeftButton",
                                 [](SPXCustomAlertView& self, Button&) { self.tapLeftButton(); });
    alertView_->addSubview(leftButton);
    auto leftLabel = makeLabel(Rect{});
    leftLabel->setTextAlignment(TextAlignment::Center);
    applyFont(leftLabel, kTextFontKey, kTextColorKey);
    // The left text alone sets the row height for both buttons, which keeps their labels level and
    // the buttons equally high.
    const CGFloat b = singleRowHeight(leftButtonText, leftLabel);
    leftLabel->setFrame(Rect{0, kButtonLabelTop, 132.5f, b});
    leftLabel->setText(leftButtonText.value_or(""));
    leftButton->addSubview(leftLabel);

    auto rightButton = makeButton(Rect{132.5f, 0, 132.5f, 0}, "tapRightButton",
                                  [](SPXCustomAlertView& self, Button&) { self.tapRightButton(); });
    alertView_->addSubview(rightButton);
    // Inset 5 points on each side of the 132.5-point button, and framed at once because b is
    // already known.
    auto rightLabel = makeLabel(Rect{5, kButtonLabelTop, 122.5f, b});
    rightLabel->setTextAlignment(TextAlignment::Center);
    rightLabel->setNumberOfLines(1);
    rightLabel->setAdjustsFontSizeToFitWidth(true);
    // A long text shrinks to at most five sevenths of its font size before it is cut: a 14-point
    // font would go down to 10.
    rightLabel->setMinimumScaleFactor(5.0f / 7.0f);
    applyFont(rightLabel, kTextFontKey, rightButtonColorKey());
    rightLabel->setText(rightButtonText.value_or(""));
    rightButton->addSubview(rightLabel);

    top.view->setFrame(Rect{0, 0, kBoxWidth, T});
    const CGFloat buttonY = top.view->frame().origin.y + T;
    const CGFloat B = b + kButtonExtraHeight;
    // The widths fill the box exactly: left button 0 to 132, the divider 132 to 132.5, right
    // button 132.5 to 265.
    leftButton->setFrame(Rect{0, buttonY, 132, B});
    rightButton->setFrame(Rect{132.5f, buttonY, 132.5f, B});
    top.view->addSubview(makeSeparator(Rect{1, T - 0.5f, top.view->frame().size.width - 2, 0.5f}));
    // Goes into the box rather than a button, so neither button's background states affect it, and
    // stops one point short of the bottom edge.
    alertView_->addSubview(makeSeparator(Rect{132, buttonY, 0.5f, B - 1}));

    UIViewSkin::applySkin(top.view, layeredImage("bg_popup_top", EdgeInsets{23, 6, 23, 6}, kSeparatorColorKey,
                                                 kPanelColorKey));
    // The wide 6-point cap is on each button's outer side, where the box has its corners; the
    // inner sides that meet in the middle keep just 1 point.
    skinButtonBackground(leftButton, "bg_popup_bottom_left", EdgeInsets{23, 6, 23, 1});
    skinButtonBackground(rightButton, "bg_popup_bottom_right", EdgeInsets{23, 1, 23, 6});

    const Rect bounds = frame();
    alertView_->setFrame(
        Rect{(bounds.size.width - kBoxWidth) / 2, (bounds.size.height - T - B) / 2, kBoxWidth, T + B});
    showAlertView();
}

// ---- Entrance ----

void SPXCustomAlertView::showAlertView() {
    // Without a top window the method returns quietly: the box is built and the actions stored,
    // but nothing appears and no action runs.
    auto window = SPXUtility::currentTopWindow();
    if (!window) return;
    auto self = std::static_pointer_cast<View>(shared_from_this());
    window->addSubview(self);
    window->bringSubviewToFront(self);
    if (!isAnimated_) return;

    // The box swells, shrinks and settles; the dimming shows at once.
    using platform::ui::Transform3D;
    auto bounce = platform::ui::KeyframeAnimation::animationWithKeyPath("transform");
    bounce->setValues({Transform3D::makeScale(1.0f, 1.0f, 1), Transform3D::makeScale(1.15f, 1.15f, 1),
                       Transform3D::makeScale(0.85f, 0.85f, 1), Transform3D::makeScale(1.0f, 1.0f, 1)});
    // One time per value, as fractions of the 0.3 s duration. Before easing, the 1.15 peak falls
    // at 0.12 s and the 0.85 low at 0.21 s. The last scale is 1, the box's resting size, so it
    // doesn't jump when the animation ends.
    bounce->setKeyTimes({0, 0.4, 0.7, 1.0});
    bounce->setDuration(0.3);
    bounce->setTimingFunction(
        platform::ui::MediaTimingFunction::functionWithName(std::string_view("easeInEaseOut")));
    bounce->setCumulative(true);
    bounce->setRepeatCount(1);
    alertView_->layer()->addAnimation_forKey(bounce, kBouncingAnimationKey);
}

// ---- Hiding ----

void SPXCustomAlertView::hideAlerView() { removeFromSuperview(); }

// Removes the alerts that are direct subviews of the current top window, at once, with no fade and
// without running their actions. Alerts in another window stay.
void SPXCustomAlertView::hideAllCustomAlertView() {
    auto window = SPXUtility::currentTopWindow();
    if (!window) return;
    for (const auto& subview : window->subviews()) {
        if (std::dynamic_pointer_cast<SPXCustomAlertView>(subview)) subview->removeFromSuperview();
    }
}

// ---- Button taps ----

void SPXCustomAlertView::tapSingleButton(Button* sender) {
    (void)sender;
    // Keep the alert alive through an action that removes it (hideAllCustomAlertView).
    auto keepAlive = shared_from_this();
    // Taken out before it runs: it runs once even if it taps again or replaces the actions.
    Action action = std::exchange(singleButtonActionBlock_, nullptr);
    // Runs while the alert is still on screen, so an alert opened by the action in the same window
    // lands above this one, which then goes away beneath it.
    if (action) action();
    dismissAfterTap();
}

void SPXCustomAlertView::tapLeftButton() {
    auto keepAlive = shared_from_this();
    Action action = std::exchange(leftButtonActionBlock_, nullptr);
    // Drops the other button's action before running this one, so that one alert can't deliver
    // both answers, even if the action itself triggers the right button.
    rightButtonActionBlock_ = nullptr;
    if (action) action();
    dismissAfterTap();
}

void SPXCustomAlertView::tapRightButton() {
    auto keepAlive = shared_from_this();
    Action action = std::exchange(rightButtonActionBlock_, nullptr);
    // Mirrors tapLeftButton: the left action is gone before the right one runs.
    leftButtonActionBlock_ = nullptr;
    if (action) action();
    dismissAfterTap();
}

void SPXCustomAlertView::dismissAfterTap() {
    if (!isAnimated_) {
        removeFromSuperview();
        return;
    }
    // Set before the fade starts, so hitTest_withEvent swallows touches from the first moment of
    // the 0.3 s.
    fadingOut_ = true;
    auto self = std::static_pointer_cast<SPXCustomAlertView>(shared_from_this());
    std::weak_ptr<SPXCustomAlertView> weakSelf = self;
    View::animateWithDuration_delay_options_animations_completion(
        0.3, 0, platform::ui::kViewAnimationOptionCurveEaseOut, [self] { self->setAlpha(0); },
        [weakSelf](bool) {
            // Holds the alert weakly: if it has been released by the time the fade ends, there is
            // nothing left to remove.
            if (auto alert = weakSelf.lock()) alert->removeFromSuperview();
        });
}

std::shared_ptr<View> SPXCustomAlertView::hitTest_withEvent(platform::graphics::Point point, platform::ui::Event* event) {
    // While fading out the alert is transparent to the platform's hit test (alpha 0); it still
    // swallows touches so that a quick second tap neither runs a button again nor reaches the
    // screen below.
    if (fadingOut_ && superview() && !isHidden() && pointInside_withEvent(point, event)) {
        // Returns the alert itself instead of a button inside it, so the touch ends here and no
        // tap handler fires. Once the alert has left its superview, this branch no longer applies.
        return std::static_pointer_cast<View>(shared_from_this());
    }
    return View::hitTest_withEvent(point, event);
}

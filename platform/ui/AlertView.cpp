/*
 * Keeps an alert's texts and button titles, turns them into labels and buttons, and works out the
 * box's size. Setters only store values and ask for layout; show and buttonAtIndex call
 * buildParts, which brings the button views into line with the titles and sizes the box.
 * Presenting, tapping and dismissing go through the dialog_flow helpers, which are given the
 * delegate methods to call and the dismissing_ flag. A button's index is its place in the title
 * list, which can differ from its place on screen.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <map>

#include "platform/graphics/Font.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/AlertViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/DialogFlow.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace platform::ui {

namespace {

constexpr CGFloat kPadding = 20;
constexpr CGFloat kTextInset = 15;
constexpr CGFloat kTitleMessageGap = 4;
constexpr CGFloat kMinimumHeight = 100;
constexpr CGFloat kHairline = 0.5f;

// Built on first use, so other static initialisers can register classes whatever order they run
// in.
std::map<std::string, AlertView::Factory>& registry() {
    static std::map<std::string, AlertView::Factory> classes{
        {"UIAlertView", [] { return std::make_shared<AlertView>(); }},
    };
    return classes;
}

}  // namespace

void AlertView::registerAlertViewClass(const std::string& name, Factory factory) {
    // An empty factory is refused because alertViewWithClassName calls what it finds without a
    // check. A name registered again replaces the earlier factory, "UIAlertView" included.
    if (!factory) return;
    registry()[name] = std::move(factory);
}

std::shared_ptr<AlertView> AlertView::alertViewWithClassName(const std::string& name) {
    auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second();
}

AlertView::AlertView()
    : View(Rect(0, 0, kWidth, kMinimumHeight)),
      content_(std::make_shared<View>()),
      titleLabel_(std::make_shared<Label>()),
      messageLabel_(std::make_shared<Label>()) {
    setBackgroundColor(Color::white(0.97f));
    setClipsToBounds(true);
    layer()->setCornerRadius(7);
    titleLabel_->setFont(graphics::Font::boldSystemFontOfSize(17));
    messageLabel_->setFont(graphics::Font::systemFontOfSize(14));
    for (const auto& label : {titleLabel_, messageLabel_}) {
        // Zero means no limit on lines, so long texts wrap and the box grows with them.
        label->setNumberOfLines(0);
        label->setLineBreakMode(graphics::LineBreakMode::WordWrapping);
        label->setTextAlignment(graphics::TextAlignment::Center);
        content_->addSubview(label);
    }
}

AlertView::~AlertView() = default;

void AlertView::initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
    std::optional<std::string> title, std::optional<std::string> message, std::weak_ptr<AlertViewDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, const std::vector<std::string>& otherButtonTitles) {
    setTitle(std::move(title));
    setMessage(std::move(message));
    delegate_ = std::move(delegate);
    // Clearing titles and cancel index lets the step run again on the same alert. Old button views
    // stay until buildParts compares them with the new titles.
    buttonTitles_.clear();
    cancelButtonIndex_ = -1;
    // Added first so that it gets index 0: cancel "No" with others "Yes" and "Later" gives 0, 1,
    // 2. Without a cancel title, "Yes" is 0.
    if (cancelButtonTitle) cancelButtonIndex_ = addButtonWithTitle(*cancelButtonTitle);
    for (const std::string& other : otherButtonTitles) addButtonWithTitle(other);
}

void AlertView::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel_->setText(title_.value_or(""));
    setNeedsLayout();
}

void AlertView::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    messageLabel_->setText(message_.value_or(""));
    setNeedsLayout();
}

// ---- Buttons ----

int AlertView::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    setNeedsLayout();
    return static_cast<int>(buttonTitles_.size()) - 1;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return std::nullopt;
    return buttonTitles_[static_cast<std::size_t>(index)];
}

void AlertView::setCancelButtonIndex(int index) {
    // Checked against the buttons present now, so a button must be added before it can be marked;
    // any other index means no cancel button.
    cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    setNeedsLayout();
}

int AlertView::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelButtonIndex_) return i;
    return -1;
}

std::shared_ptr<Button> AlertView::buttonAtIndex(int index) {
    if (index < 0 || index >= numberOfButtons()) return nullptr;
    // Building here also resizes the alert. A later change of titles or cancel index replaces the
    // buttons, so a pointer fetched earlier may no longer be the one on screen.
    buildParts();
    return buttons_[static_cast<std::size_t>(index)];
}

std::vector<int> AlertView::buttonOrder() const {
    const int count = numberOfButtons();
    // Cancel goes left even when added last: cancel index 1 gives {1, 0}. With three buttons and
    // cancel 0, the code below gives {1, 2, 0}, from top to bottom.
    if (count == 2 && cancelButtonIndex_ >= 0) return {cancelButtonIndex_, 1 - cancelButtonIndex_};
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        if (i != cancelButtonIndex_) order.push_back(i);
    if (cancelButtonIndex_ >= 0) order.push_back(cancelButtonIndex_);
    return order;
}

// ---- Parts and layout ----

void AlertView::buildParts() {
    // Index 0 puts the box's own parts beneath views the caller has added.
    if (content_->superview().get() != this) insertSubview_atIndex(content_, 0);
    // Buttons are kept when nothing changed, so views already handed out stay valid. A bold title
    // marks the cancel button, so comparing fonts also catches a moved cancel index.
    bool current = buttons_.size() == buttonTitles_.size();
    for (std::size_t i = 0; current && i < buttons_.size(); ++i) {
        current = buttons_[i]->titleForState(kControlStateNormal) == buttonTitles_[i] &&
                  (buttons_[i]->titleLabel()->font()->isBold() == (static_cast<int>(i) == cancelButtonIndex_));
    }
    if (!current) {
        dialog_flow::removeButtons(buttons_, separators_);
        for (std::size_t i = 0; i < buttonTitles_.size(); ++i) {
            const int index = static_cast<int>(i);
            auto style = index == cancelButtonIndex_ ? AlertOverlayWindow::ButtonStyle::Preferred
                                                     : AlertOverlayWindow::ButtonStyle::Plain;
            auto button = dialog_flow::makeButton(*this, index, buttonTitles_[i], style, &AlertView::buttonTapped);
            content_->addSubview(button);
            buttons_.push_back(button);
            // One separator per button, in the same order: layoutSubviews uses a single index for
            // both lists.
            separators_.push_back(dialog_flow::addSeparator(*content_, 0.78f));
        }
    }
    // The size must be set before presenting, since the overlay window centres the dialog by its
    // bounds.
    Size size = sizeThatFits({kWidth, 0});
    setBounds(Rect(0, 0, size.width, size.height));
    layoutIfNeeded();
}

CGFloat AlertView::textHeight() const {
    CGFloat y = kPadding;
    const Size limit{kWidth - 2 * kTextInset, 0};
    const bool hasTitle = title_ && !title_->empty();
    const bool hasMessage = message_ && !message_->empty();
    if (hasTitle) y += titleLabel_->sizeThatFits(limit).height;
    // The gap counts only between two texts: a title 20 high and a message 17 high give 20 + 20 +
    // 4 + 17 + 20 = 81; with neither the result is 40.
    if (hasTitle && hasMessage) y += kTitleMessageGap;
    if (hasMessage) y += messageLabel_->sizeThatFits(limit).height;
    return y + kPadding;
}

Size AlertView::sizeThatFits(Size size) const {
    (void)size;
    const int count = numberOfButtons();
    CGFloat height = textHeight();
    if (count == 0) return {kWidth, std::max(height, kMinimumHeight)};
    // Two buttons share one row: a text height of 81 gives 125 with one or two buttons and 81 + 3
    // * 44 = 213 with three. The minimum height applies only without buttons.
    height += (count == 2 ? 1 : count) * kButtonHeight;
    return {kWidth, height};
}

void AlertView::layoutSubviews() {
    const Rect b = bounds();
    content_->setFrame(b);
    const CGFloat textWidth = kWidth - 2 * kTextInset;
    CGFloat y = kPadding;
    const Size titleSize = titleLabel_->sizeThatFits({textWidth, 0});
    titleLabel_->setFrame(Rect(kTextInset, y, textWidth, titleSize.height));
    // A title of height 0 takes no gap either, so the message starts at the top padding, in step
    // with textHeight.
    if (titleSize.height > 0) y += titleSize.height + kTitleMessageGap;
    const Size messageSize = messageLabel_->sizeThatFits({textWidth, 0});
    messageLabel_->setFrame(Rect(kTextInset, y, textWidth, messageSize.height));

    if (buttons_.empty()) return;
    const CGFloat top = textHeight();
    const std::vector<int> order = buttonOrder();
    const bool sideBySide = order.size() == 2;
    // The order comes from the titles, while the views may lag behind until the next buildParts.
    // The loop stops at the first index that has no view yet.
    for (std::size_t slot = 0; slot < order.size() && static_cast<std::size_t>(order[slot]) < buttons_.size(); ++slot) {
        const auto& button = buttons_[static_cast<std::size_t>(order[slot])];
        const auto& line = separators_[static_cast<std::size_t>(order[slot])];
        const auto s = static_cast<CGFloat>(slot);
        if (sideBySide) {
            // Slot 0 covers x 0 to 140 and slot 1 covers 140 to 280.
            button->setFrame(Rect(s * kWidth / 2, top, kWidth / 2, kButtonHeight));
            // The first draws the line across the top, the second the line between the two.
            line->setFrame(slot == 0 ? Rect(0, top, kWidth, kHairline) : Rect(kWidth / 2, top, kHairline, kButtonHeight));
        } else {
            // With top at 81, the third button starts at 81 + 2 * 44 = 169.
            button->setFrame(Rect(0, top + s * kButtonHeight, kWidth, kButtonHeight));
            line->setFrame(Rect(0, top + s * kButtonHeight, kWidth, kHairline));
        }
    }
}

// ---- Showing ----

void AlertView::show() {
    // An alert that is still fading out counts as presented, so show does nothing then and
    // dismissing_ stays set.
    if (AlertOverlayWindow::isPresentedOrQueued(this)) return;
    // Cleared so that an alert dismissed earlier can be shown and dismissed again.
    dismissing_ = false;
    buildParts();
    dialog_flow::present(*this, AlertOverlayWindow::Placement::Centered, &AlertViewDelegate::willPresentAlertView,
                         &AlertViewDelegate::didPresentAlertView, systemDialog_);
}

void AlertView::dismissWithClickedButtonIndex_animated(int buttonIndex, bool animated) {
    // The index is not checked against the buttons here, so a dismissal from code may pass -1.
    dialog_flow::dismiss(*this, dismissing_, buttonIndex, animated,
                         &AlertViewDelegate::alertView_willDismissWithButtonIndex,
                         &AlertViewDelegate::alertView_didDismissWithButtonIndex);
}

// The index is the one bound in buildParts, not the slot on screen: with three buttons and cancel
// index 0, the bottom button reports 0.
void AlertView::buttonTapped(int index) {
    dialog_flow::buttonTapped(*this, dismissing_, index, &AlertViewDelegate::alertView_clickedButtonAtIndex);
}

// The flag is needed because a dialog keeps the front place while it fades out, and isShowing is
// still true for it then.
bool AlertView::isVisible() const { return !dismissing_ && AlertOverlayWindow::isShowing(this); }

}  // namespace platform::ui

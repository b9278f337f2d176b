/*
 * Builds and lays out a bottom sheet from a list of button titles plus two special indices, and
 * hands showing, taps and dismissal to dialog_flow with the matching delegate methods. Setters
 * change only the stored titles and indices and ask for layout; the button views follow later,
 * when buildParts() finds that these differ from what it last built. An index means the same
 * button throughout: in buttonTitles_, buttons_, separators_ and the delegate calls.
 * sizeThatFits() and layoutSubviews() compute the same stack separately, so a change to one needs
 * the same change in the other.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/graphics/Font.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/DialogFlow.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

namespace {

constexpr CGFloat kTitlePadding = 14;
constexpr CGFloat kTitleInset = 16;
constexpr CGFloat kHairline = 0.5f;

std::shared_ptr<View> makeGroup() {
    auto group = std::make_shared<View>();
    group->setBackgroundColor(Color::white(0.97f));
    group->setClipsToBounds(true);
    group->layer()->setCornerRadius(4);
    return group;
}

}  // namespace

ActionSheet::ActionSheet()
    : View(Rect(0, 0, Screen::mainScreen()->bounds().size.width, 100)),
      mainGroup_(makeGroup()),
      cancelGroup_(makeGroup()),
      titleLabel_(std::make_shared<Label>()) {
    titleLabel_->setFont(graphics::Font::systemFontOfSize(13));
    titleLabel_->setTextColor(Color::white(0.56f));
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setLineBreakMode(graphics::LineBreakMode::WordWrapping);
    titleLabel_->setTextAlignment(graphics::TextAlignment::Center);
    mainGroup_->addSubview(titleLabel_);
}

ActionSheet::~ActionSheet() = default;

void ActionSheet::initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
    std::optional<std::string> title, std::weak_ptr<ActionSheetDelegate> delegate,
    std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
    const std::vector<std::string>& otherButtonTitles) {
    setTitle(std::move(title));
    delegate_ = std::move(delegate);
    // Starting from an empty list makes the indices begin at 0 again. With a destructive title,
    // two others and a cancel title, they become 0, 1 and 2, and 3.
    buttonTitles_.clear();
    cancelButtonIndex_ = -1;
    destructiveButtonIndex_ = -1;
    if (destructiveButtonTitle) destructiveButtonIndex_ = addButtonWithTitle(*destructiveButtonTitle);
    for (const std::string& other : otherButtonTitles) addButtonWithTitle(other);
    if (cancelButtonTitle) cancelButtonIndex_ = addButtonWithTitle(*cancelButtonTitle);
}

void ActionSheet::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    titleLabel_->setText(title_.value_or(""));
    setNeedsLayout();
}

// ---- Buttons ----

int ActionSheet::addButtonWithTitle(const std::string& title) {
    buttonTitles_.push_back(title);
    setNeedsLayout();
    return static_cast<int>(buttonTitles_.size()) - 1;
}

std::optional<std::string> ActionSheet::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= numberOfButtons()) return std::nullopt;
    return buttonTitles_[static_cast<std::size_t>(index)];
}

void ActionSheet::setCancelButtonIndex(int index) {
    // An index without a button becomes -1, meaning no cancel button, so the button must be added
    // before it is named here.
    cancelButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    setNeedsLayout();
}

void ActionSheet::setDestructiveButtonIndex(int index) {
    destructiveButtonIndex_ = index >= 0 && index < numberOfButtons() ? index : -1;
    setNeedsLayout();
}

int ActionSheet::firstOtherButtonIndex() const {
    for (int i = 0; i < numberOfButtons(); ++i)
        if (i != cancelButtonIndex_ && i != destructiveButtonIndex_) return i;
    return -1;
}

std::shared_ptr<Button> ActionSheet::buttonAtIndex(int index) {
    if (index < 0 || index >= numberOfButtons()) return nullptr;
    // Brings buttons_ in line with buttonTitles_ first; the range check above covers only the
    // titles.
    buildParts();
    return buttons_[static_cast<std::size_t>(index)];
}

// ---- Parts and layout ----

CGFloat ActionSheet::sheetWidth() const { return Screen::mainScreen()->bounds().size.width - 2 * kMargin; }

CGFloat ActionSheet::titleHeight(CGFloat width) const {
    // Without a title even the padding is dropped, so the first button starts at the top edge of
    // the group.
    if (!title_ || title_->empty()) return 0;
    return titleLabel_->sizeThatFits({width - 2 * kTitleInset, 0}).height + 2 * kTitlePadding;
}

void ActionSheet::buildParts() {
    // Attaches the two groups on the first call; later calls find them in place.
    if (mainGroup_->superview().get() != this) {
        insertSubview_atIndex(mainGroup_, 0);
        insertSubview_aboveSubview(cancelGroup_, mainGroup_);
    }
    // The indices are compared along with the titles because they decide each button's style and
    // group. A new sheet title alone needs layout but no new buttons.
    const Built wanted{buttonTitles_, cancelButtonIndex_, destructiveButtonIndex_};
    if (!built_ || !(*built_ == wanted)) {
        built_ = wanted;
        rebuildButtons();
    }
    // The bounds are set before the layout is forced, so the sheet has its final size and frames
    // when it is presented.
    Size size = sizeThatFits({});
    setBounds(Rect(0, 0, size.width, size.height));
    layoutIfNeeded();
}

void ActionSheet::rebuildButtons() {
    // The loop appends, so both lists must be empty by now for button i to sit at position i.
    dialog_flow::removeButtons(buttons_, separators_);
    for (std::size_t i = 0; i < buttonTitles_.size(); ++i) {
        const int index = static_cast<int>(i);
        auto style = index == cancelButtonIndex_        ? AlertOverlayWindow::ButtonStyle::Preferred
                     : index == destructiveButtonIndex_ ? AlertOverlayWindow::ButtonStyle::Destructive
                                                        : AlertOverlayWindow::ButtonStyle::Plain;
        auto button = dialog_flow::makeButton(*this, index, buttonTitles_[i], style, &ActionSheet::buttonTapped);
        (index == cancelButtonIndex_ ? cancelGroup_ : mainGroup_)->addSubview(button);
        buttons_.push_back(button);
        // The cancel button gets a separator too, which keeps separators_[i] paired with
        // buttons_[i]; layoutSubviews() hides it.
        separators_.push_back(dialog_flow::addSeparator(*mainGroup_, 0.8f));
    }
}

Size ActionSheet::sizeThatFits(Size size) const {
    (void)size;
    const CGFloat width = sheetWidth();
    // The cancel button is counted apart because it stands in its own group. Without a title, two
    // main buttons and a cancel button give 88 + 8 + 44, plus 8 below, so 148 points.
    int mainButtons = numberOfButtons() - (cancelButtonIndex_ >= 0 ? 1 : 0);
    const CGFloat main = titleHeight(width) + static_cast<CGFloat>(mainButtons) * kButtonHeight;
    CGFloat height = main;
    // The gap between the groups exists only when there is something above the cancel button.
    if (cancelButtonIndex_ >= 0) height += (main > 0 ? kMargin : 0) + kButtonHeight;
    return {width + 2 * kMargin, height + kMargin};
}

void ActionSheet::layoutSubviews() {
    const CGFloat width = sheetWidth();
    const CGFloat title = titleHeight(width);
    // With no title the height would come out as -28, hence the floor of 0.
    titleLabel_->setFrame(Rect(kTitleInset, kTitlePadding, width - 2 * kTitleInset, std::max<CGFloat>(title - 2 * kTitlePadding, 0)));
    // y runs down the main group and ends as its height. The cancel button is skipped wherever its
    // index falls, so it leaves no hole between the others.
    CGFloat y = title;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const bool cancel = static_cast<int>(i) == cancelButtonIndex_;
        // A line at y 0 would lie on the group's top edge, so the first button has one only below
        // a title.
        separators_[i]->setHidden(cancel || y == 0);
        if (cancel) continue;
        separators_[i]->setFrame(Rect(0, y, width, kHairline));
        buttons_[i]->setFrame(Rect(0, y, width, kButtonHeight));
        y += kButtonHeight;
    }
    mainGroup_->setFrame(Rect(kMargin, 0, width, y));
    mainGroup_->setHidden(y == 0);
    // Layout can run after a title was added but before buildParts() made its button, so the index
    // is checked against buttons_ and not the titles.
    const bool hasCancel = cancelButtonIndex_ >= 0 && static_cast<std::size_t>(cancelButtonIndex_) < buttons_.size();
    cancelGroup_->setHidden(!hasCancel);
    if (hasCancel) {
        cancelGroup_->setFrame(Rect(kMargin, y > 0 ? y + kMargin : 0, width, kButtonHeight));
        buttons_[static_cast<std::size_t>(cancelButtonIndex_)]->setFrame(Rect(0, 0, width, kButtonHeight));
    }
}

// ---- Showing ----

void ActionSheet::showInView(const std::shared_ptr<View>& view) { showFromRect_inView_animated(Rect(), view, true); }

void ActionSheet::showFromRect_inView_animated(const Rect& rect, const std::shared_ptr<View>& view, bool animated) {
    (void)rect, (void)view, (void)animated;
    // Showing a sheet that is already up or waiting its turn changes nothing, and its dismissing_
    // state is left alone.
    if (AlertOverlayWindow::isPresentedOrQueued(this)) return;
    // Cleared so that a sheet dismissed earlier can be shown again and isVisible() can answer
    // true.
    dismissing_ = false;
    buildParts();
    dialog_flow::present(*this, AlertOverlayWindow::Placement::Bottom, &ActionSheetDelegate::willPresentActionSheet,
                         &ActionSheetDelegate::didPresentActionSheet);
}

void ActionSheet::showFromBarButtonItem_animated(const std::shared_ptr<BarButtonItem>& item, bool animated) {
    (void)item;
    showFromRect_inView_animated(Rect(), nullptr, animated);
}

void ActionSheet::dismissWithClickedButtonIndex_animated(int buttonIndex, bool animated) {
    dialog_flow::dismiss(*this, dismissing_, buttonIndex, animated,
                         &ActionSheetDelegate::actionSheet_willDismissWithButtonIndex,
                         &ActionSheetDelegate::actionSheet_didDismissWithButtonIndex);
}

void ActionSheet::buttonTapped(int index) {
    dialog_flow::buttonTapped(*this, dismissing_, index, &ActionSheetDelegate::actionSheet_clickedButtonAtIndex);
}

// Turns false as soon as dismissing_ is set, even if the overlay still has the sheet on screen.
bool ActionSheet::isVisible() const { return !dismissing_ && AlertOverlayWindow::isShowing(this); }

}  // namespace platform::ui

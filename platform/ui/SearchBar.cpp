/*
 * Puts a search bar together from four child views and shows its clear button just while there is
 * text. Typing and the clear button both end in textChanged, which updates that button and then
 * tells the delegate, while setText updates the button and stays silent. The views exist only once
 * build has run, so the public methods that use them test for them first.
 */
#include "platform/ui/SearchBar.h"

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

namespace {
const std::string kNoText;
}  // namespace

std::shared_ptr<SearchBar> SearchBar::make(const Rect& frame) {
    // build calls shared_from_this, which needs a shared_ptr that already owns the bar, so this
    // work cannot move into the constructor.
    auto bar = std::make_shared<SearchBar>(frame);
    bar->build();
    return bar;
}

void SearchBar::build() {
    background_ = std::make_shared<ImageView>(bounds());
    background_->setUserInteractionEnabled(false);
    addSubview(background_);
    searchIcon_ = std::make_shared<ImageView>(Rect(0, 0, kIconSize, kIconSize));
    searchIcon_->setUserInteractionEnabled(false);
    addSubview(searchIcon_);
    textField_ = std::make_shared<TextField>(bounds());
    textField_->setBackgroundColor(graphics::Color::clear());
    textField_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(std::static_pointer_cast<SearchBar>(shared_from_this())));
    // The bar owns the controls that hold these handlers; capturing it strongly would make a cycle
    // that keeps it alive.
    std::weak_ptr<SearchBar> weak = std::static_pointer_cast<SearchBar>(shared_from_this());
    textField_->addTarget_action_forControlEvents(
        shared_from_this(), "textChanged",
        [weak](Control&, Event*) {
            if (auto bar = weak.lock()) bar->textChanged();
        },
        kControlEventEditingChanged);
    addSubview(textField_);
    clearButton_ = Button::buttonWithType(ButtonType::Custom);
    clearButton_->setFrame(Rect(0, 0, kClearSize, kClearSize));
    clearButton_->setHidden(true);
    clearButton_->addTarget_action_forControlEvents(
        shared_from_this(), "clearText",
        [weak](Control&, Event*) {
            if (auto bar = weak.lock()) bar->clearText();
        },
        kControlEventTouchUpInside);
    addSubview(clearButton_);
    setNeedsLayout();
}

// Returns a reference, so the text of an unbuilt bar must be an object that outlives the call.
const std::string& SearchBar::text() const { return textField_ ? textField_->text() : kNoText; }

void SearchBar::setText(std::string text) {
    if (!textField_) return;
    textField_->setText(std::move(text));
    // Read back from the field because the argument has been moved from.
    clearButton_->setHidden(textField_->text().empty());
}

void SearchBar::setPlaceholder(std::string placeholder) {
    if (textField_) textField_->setPlaceholder(std::move(placeholder));
}

void SearchBar::setBackgroundImage(std::shared_ptr<graphics::Image> image) {
    if (background_) background_->setImage(std::move(image));
}

void SearchBar::setImage_forSearchBarIcon(std::shared_ptr<graphics::Image> image, SearchBarIcon icon) {
    if (icon == SearchBarIcon::Search && searchIcon_) searchIcon_->setImage(std::move(image));
    if (icon == SearchBarIcon::Clear && clearButton_) {
        clearButton_->setImage_forState(image, kControlStateNormal);
        clearButton_->setImage_forState(image, kControlStateHighlighted);
    }
}

void SearchBar::setSearchTextPositionAdjustment(CGFloat x) {
    textAdjustment_ = x;
    setNeedsLayout();
}

void SearchBar::layoutSubviews() {
    View::layoutSubviews();
    if (!textField_) return;
    const Rect area = bounds();
    background_->setFrame(area);
    // The icon 8 points in, the text after it, the clear button at the right edge.
    const CGFloat iconX = 8;
    searchIcon_->setFrame(Rect(iconX, (area.size.height - kIconSize) / 2, kIconSize, kIconSize));
    // In a bar 320 wide with no adjustment the text starts at 26, the clear button at 294, and the
    // text is 266 wide. An adjustment of 10 gives 36 and 256: the right edge stays at 292. A bar
    // too narrow gets width 0, not a negative one.
    const CGFloat textX = iconX + kIconSize + 4 + textAdjustment_;
    const CGFloat clearX = area.size.width - kClearSize - 6;
    clearButton_->setFrame(Rect(clearX, (area.size.height - kClearSize) / 2, kClearSize, kClearSize));
    textField_->setFrame(Rect(textX, 0, std::max<CGFloat>(0, clearX - 2 - textX), area.size.height));
}

void SearchBar::clearText() {
    // Clearing an empty bar reports nothing.
    if (!textField_ || textField_->text().empty()) return;
    textField_->setText("");
    textChanged();
}

void SearchBar::textChanged() {
    // Updated before the delegate runs, so it sees the button already matching the text.
    clearButton_->setHidden(textField_->text().empty());
    if (auto receiver = delegate_.lock()) receiver->searchBar_textDidChange(*this, textField_->text());
}

// Focus is not given up here; a delegate that wants that calls resignFirstResponder.
bool SearchBar::textFieldShouldReturn(TextField&) {
    if (auto receiver = delegate_.lock()) receiver->searchBarSearchButtonClicked(*this);
    return true;
}

bool SearchBar::becomeFirstResponder() { return textField_ && textField_->becomeFirstResponder(); }
bool SearchBar::resignFirstResponder() { return textField_ && textField_->resignFirstResponder(); }
bool SearchBar::isFirstResponder() const { return textField_ && textField_->isFirstResponder(); }

}  // namespace platform::ui

/*
 * Holds editable text inside a scroll view and runs its editing session. Changes to the text, font
 * or insets ask for a new layout, where the wrapped height becomes the content size that the
 * ScrollView scrolls. A tap or becomeFirstResponder opens the session, and typed text is accepted
 * only while editing_ is true. Both typing and deleting pass through replaceRange, which asks the
 * delegate before it changes text_ and selection_. Each session start, session end and edit tells
 * the delegate first and posts the notification after.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

using foundation::TextRange;
using graphics::StringDrawing;

namespace {

constexpr CGFloat kDefaultFontSize = 12;

}  // namespace

TextView::TextView() : TextView(Rect()) {}

TextView::TextView(const Rect& frame) : ScrollView(frame), font_(graphics::Font::systemFontOfSize(kDefaultFontSize)) {
    setBackgroundColor(Color::whiteColor());
}

TextView::~TextView() = default;

// ---- Properties ----

void TextView::setText(std::string text) {
    text_ = std::move(text);
    // The caret goes to the end, since the old selection may lie past the new text. The length is
    // in UTF-16 units, not in the bytes of the std::string.
    selection_ = {foundation::utf16Length(text_), 0};
    textChanged();
}

void TextView::setSelectedRange(TextRange range) {
    selection_ = text_editing::clippedRange(range, foundation::utf16Length(text_));
    if (auto delegate = delegate_.lock()) delegate->textViewDidChangeSelection(*this);
}

void TextView::setFont(std::shared_ptr<const graphics::Font> font) {
    // A null font falls back to the default, so font_ is replaced by a system font and not
    // cleared.
    font_ = font ? std::move(font) : graphics::Font::systemFontOfSize(kDefaultFontSize);
    textChanged();
}

void TextView::setTextColor(std::optional<Color> color) {
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void TextView::setTextAlignment(graphics::TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void TextView::setTextContainerInset(const EdgeInsets& inset) {
    textContainerInset_ = inset;
    textChanged();
}

void TextView::setEditable(bool editable) {
    editable_ = editable;
    // editable_ is already false here, so canBecomeFirstResponder refuses a delegate that tries to
    // start editing again from the end callbacks.
    if (!editable && editing_) resignFirstResponder();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    delegate_ = delegate;
    // The base class keeps its own delegate pointer, so both are set together; otherwise scroll
    // calls and text calls could go to different objects.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TextView::textChanged() {
    setNeedsLayout();
    setNeedsDisplay();
}

// ---- Layout and drawing ----

graphics::TextAttributes TextView::attributes() const {
    graphics::TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = textColor_.value_or(Color::black());
    attributes.alignment = alignment_;
    attributes.lineBreakMode = graphics::LineBreakMode::WordWrapping;
    return attributes;
}

Size TextView::textSize(CGFloat width) const {
    // With the default insets a 320-point view leaves 320 - 0 - 0 - 2 * 5 = 310 points for text.
    // The floor of 1 keeps the wrapping width positive in a view narrower than its margins.
    const CGFloat textWidth =
        std::max<CGFloat>(width - textContainerInset_.left - textContainerInset_.right - 2 * kLineFragmentPadding, 1);
    // An empty text still takes one line (where the caret would stand).
    const std::string sample = text_.empty() ? std::string("A") : text_;
    Rect used = StringDrawing::boundingRectWithSize(sample, {textWidth, 0},
                                                    graphics::kStringDrawingUsesLineFragmentOrigin, attributes());
    // The sample letter lends only its height; an empty text reports a width of 0.
    return {text_.empty() ? 0 : used.size.width, used.size.height};
}

Size TextView::sizeThatFits(Size size) const {
    const CGFloat width = size.width > 0 ? size.width : bounds().size.width;
    Size text = textSize(width);
    // Rounded up so that the last line is not cut: a text height of 14.3 with insets of 8 and 8
    // gives 30.3, hence 31.
    return {width, std::ceil(text.height + textContainerInset_.top + textContainerInset_.bottom)};
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    const Size fitting = sizeThatFits({bounds().size.width, 0});
    if (!(contentSize() == fitting)) setContentSize(fitting);
}

void TextView::drawRect(const Rect& rect) {
    (void)rect;
    if (text_.empty()) return;
    auto context = graphics::getCurrentContext();
    if (!context) return;
    // The content's space: the text scrolls with the content offset (the bounds' origin).
    const CGFloat width = bounds().size.width - textContainerInset_.left - textContainerInset_.right -
                          2 * kLineFragmentPadding;
    // The left edge and width use the same insets and padding as textSize, so lines wrap here as
    // they were measured. Change both together.
    const Rect area(textContainerInset_.left + kLineFragmentPadding, textContainerInset_.top, width, 0);
    StringDrawing::drawWithRect(*context, text_, area, graphics::kStringDrawingUsesLineFragmentOrigin, attributes());
}

// ---- Editing ----

bool TextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    // Holds a reference through the delegate calls and notifications below, which may drop the
    // last outside owner.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock(); delegate && !delegate->textViewShouldBeginEditing(*this)) return false;
    if (!ScrollView::becomeFirstResponder()) return false;
    beginEditing();
    return true;
}

bool TextView::resignFirstResponder() {
    // Without an open session there is nothing to ask the delegate, so the base class decides.
    if (!editing_) return ScrollView::resignFirstResponder();
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock(); delegate && !delegate->textViewShouldEndEditing(*this)) return false;
    ScrollView::resignFirstResponder();
    endEditing();
    return true;
}

void TextView::beginEditing() {
    editing_ = true;
    if (auto delegate = delegate_.lock()) delegate->textViewDidBeginEditing(*this);
    post(kUITextViewTextDidBeginEditingNotification);
    Keyboard::shared().inputDidBecomeFirstResponder(std::static_pointer_cast<TextView>(shared_from_this()));
}

void TextView::endEditing() {
    if (!editing_) return;
    // Cleared before the callbacks, so isEditing() is already false in them and a nested call to
    // endEditing returns at the guard above.
    editing_ = false;
    if (auto delegate = delegate_.lock()) delegate->textViewDidEndEditing(*this);
    post(kUITextViewTextDidEndEditingNotification);
    Keyboard::shared().inputDidResignFirstResponder(this);
}

void TextView::willMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    // The window drops its first responder without asking: editing simply ends.
    if (editing_ && newWindow != window()) endEditing();
    // Runs after endEditing, so the delegate hears of the end while window() is still the old
    // window.
    ScrollView::willMoveToWindow(newWindow);
}

void TextView::post(const char* name) {
    foundation::NotificationCenter::defaultCenter().post(
        foundation::Notification::withObject(name, shared_from_this()));
}

bool TextView::replaceRange(TextRange range, const std::string& string) {
    // The delegate is shown the clipped range, not the one passed in. It is locked anew for each
    // call, as a callback may replace or release it.
    const auto caret = text_editing::replaceRange(text_, range, string, [&](TextRange clipped) {
        auto delegate = delegate_.lock();
        return !delegate || delegate->textView_shouldChangeTextInRange_replacementText(*this, clipped, string);
    });
    if (!caret) return false;
    // Text and caret are both updated before the delegate and observers are told, so they read a
    // matching pair.
    selection_ = *caret;
    textChanged();
    if (auto delegate = delegate_.lock()) delegate->textViewDidChange(*this);
    post(kUITextViewTextDidChangeNotification);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!editing_) return;
    auto self = shared_from_this();
    replaceRange(selection_, text);
}

void TextView::deleteBackward() {
    if (!editing_) return;
    auto self = shared_from_this();
    // No range means nothing to delete, and then the delegate is not asked.
    if (auto range = text_editing::backwardDeletionRange(text_, selection_)) replaceRange(*range, "");
}

void TextView::touchesEnded_withEvent(const TouchSet& touches, Event* event) {
    // A tap (the touch ends where the text view is) starts editing.
    if (editable_ && !editing_ && !touches.empty()) {
        Point point = touches.front()->locationInView(this);
        if (bounds().contains(point)) {
            becomeFirstResponder();
            return;
        }
    }
    ScrollView::touchesEnded_withEvent(touches, event);
}

}  // namespace platform::ui

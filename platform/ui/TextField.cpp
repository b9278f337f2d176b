/*
 * Keeps a line of text, its selection and its editing state, and draws them. Editing starts in
 * becomeFirstResponder, which asks the delegate before beginEditing sets editing_; it ends through
 * resignFirstResponder, which asks too, or through willMoveToWindow, which does not. In between,
 * insertText and deleteBackward lead to replaceRange, which lets the delegate refuse, then updates
 * text_ and selection_ before it tells listeners. text_ is UTF-8 while selection_ counts UTF-16
 * units, so lengths must be converted and not taken from text_.size(). Drawing derives its layout
 * from this state each time, so setters only ask for a redraw.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageContext.h"
#include "platform/graphics/Path.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextEditing.h"
#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/Touch.h"

namespace platform::ui {

using foundation::TextRange;
using graphics::StringDrawing;
using graphics::TextAttributes;

namespace {

constexpr CGFloat kDefaultFontSize = 17;
constexpr CGFloat kRoundedRectMinimumHeight = 30;
const char* const kBullet = "\u2022";

// Horizontal and vertical room the border style keeps around the text.
Size textInset(TextBorderStyle style) {
    switch (style) {
        case TextBorderStyle::None: return {0, 0};
        case TextBorderStyle::Line: return {2, 2};
        case TextBorderStyle::Bezel: return {4, 4};
        case TextBorderStyle::RoundedRect: return {7, 0};
    }
    return {0, 0};
}

}  // namespace

TextField::TextField() : TextField(Rect()) {}

TextField::TextField(const Rect& frame)
    : Control(frame), font_(graphics::Font::systemFontOfSize(kDefaultFontSize)) {
    setContentVerticalAlignment(ControlContentVerticalAlignment::Center);
}

TextField::~TextField() = default;

// ---- Properties ----

void TextField::setText(std::string text) {
    text_ = std::move(text);
    // Measured after the move, so the caret lands at the end of the new text. Unlike replaceRange,
    // this path asks no delegate and sends no change event or notification.
    selection_ = {foundation::utf16Length(text_), 0};
    setNeedsDisplay();
}

void TextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setSelectedRange(TextRange range) {
    // With a text of 5 units, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    selection_ = text_editing::clippedRange(range, foundation::utf16Length(text_));
    setNeedsDisplay();
}

void TextField::setFont(std::shared_ptr<const graphics::Font> font) {
    // Null brings back the constructor's default font, since measuring and drawing use font_
    // without a check.
    font_ = font ? std::move(font) : graphics::Font::systemFontOfSize(kDefaultFontSize);
    setNeedsDisplay();
}

void TextField::setTextColor(std::optional<Color> color) {
    textColor_ = std::move(color);
    setNeedsDisplay();
}

void TextField::setTextAlignment(graphics::TextAlignment alignment) {
    alignment_ = alignment;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle style) {
    borderStyle_ = style;
    setNeedsDisplay();
}

void TextField::setSecureTextEntry(bool secure) {
    secure_ = secure;
    setNeedsDisplay();
}

// ---- Geometry ----

Rect TextField::borderRectForBounds(const Rect& bounds) const { return bounds; }

Rect TextField::textRectForBounds(const Rect& bounds) const {
    Size inset = textInset(borderStyle_);
    Rect rect = bounds.insetBy(inset.width, inset.height);
    // Bounds too small for the insets can leave a null rect; an empty one at the bounds' origin
    // still gives the text a position.
    return rect.isNull() ? Rect(bounds.origin, {}) : rect;
}

Rect TextField::placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

Rect TextField::editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }

Size TextField::sizeThatFits(Size size) const {
    (void)size;
    TextAttributes attributes;
    attributes.font = font_;
    // An empty field is measured by its placeholder, or by "A" so that it keeps the height of a
    // line. Secure text is measured as the bullets that are drawn, not as the text itself.
    const std::string sample = text_.empty() ? (placeholder_.empty() ? std::string("A") : placeholder_) : displayText(text_);
    Size text = StringDrawing::sizeWithAttributes(sample, attributes);
    Size inset = textInset(borderStyle_);
    // Insets count on both sides and fractions round up: with the rounded border, a text of 50.3
    // by 20.2 gives 65 by 21, and the minimum then raises the height to 30.
    Size fitting{std::ceil(text.width + 2 * inset.width), std::ceil(text.height + 2 * inset.height)};
    if (borderStyle_ == TextBorderStyle::RoundedRect) fitting.height = std::max(fitting.height, kRoundedRectMinimumHeight);
    return fitting;
}

// ---- Editing ----

bool TextField::canBecomeFirstResponder() const { return isEnabled(); }

bool TextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    // Keeps the field alive while the delegate and the listeners run, as they may drop its last
    // owner. The field must itself be owned by a shared_ptr.
    auto self = std::static_pointer_cast<TextField>(shared_from_this());
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldBeginEditing(*this)) return false;
    if (!Control::becomeFirstResponder()) return false;
    beginEditing();
    return true;
}

bool TextField::resignFirstResponder() {
    if (!editing_) return Control::resignFirstResponder();
    auto self = shared_from_this();
    // A refusal leaves both the first responder and editing_ as they were.
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldEndEditing(*this)) return false;
    Control::resignFirstResponder();
    endEditing();
    return true;
}

// editing_ and the selection are settled before anyone is told, so a listener may already insert
// text. Clearing here bypasses replaceRange: the delegate is not asked about it and no change
// event is sent. The delegate hears first, then the control's actions, then the notification's
// observers, and the keyboard last.
void TextField::beginEditing() {
    editing_ = true;
    if (clearsOnBeginEditing_) text_.clear();
    selection_ = {foundation::utf16Length(text_), 0};
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) delegate->textFieldDidBeginEditing(*this);
    sendActionsForControlEvents(kControlEventEditingDidBegin);
    post(kUITextFieldTextDidBeginEditingNotification);
    Keyboard::shared().inputDidBecomeFirstResponder(std::static_pointer_cast<TextField>(shared_from_this()));
}

void TextField::endEditing() {
    // With the flag cleared before the callbacks, a callback that leads back here finds nothing to
    // do, and the end is announced once.
    if (!editing_) return;
    editing_ = false;
    setNeedsDisplay();
    if (auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
    sendActionsForControlEvents(kControlEventEditingDidEnd);
    post(kUITextFieldTextDidEndEditingNotification);
    Keyboard::shared().inputDidResignFirstResponder(this);
}

void TextField::willMoveToWindow(const std::shared_ptr<Window>& newWindow) {
    // The window drops its first responder without asking: editing simply ends.
    if (editing_ && newWindow != window()) endEditing();
    Control::willMoveToWindow(newWindow);
}

void TextField::post(const char* name) {
    foundation::NotificationCenter::defaultCenter().post(
        foundation::Notification::withObject(name, shared_from_this()));
}

bool TextField::replaceRange(TextRange range, const std::string& string) {
    // The range reaches the delegate already clipped. Replacing {1, 3} of "hello" with "i" gives
    // "hio" and the caret {2, 0}. When the delegate refuses, nothing is written back, so a text it
    // set itself during the question stays; when it agrees, such a text is overwritten.
    const auto caret = text_editing::replaceRange(text_, range, string, [&](TextRange clipped) {
        auto delegate = delegate_.lock();
        return !delegate || delegate->textField_shouldChangeCharactersInRange_replacementString(*this, clipped, string);
    });
    if (!caret) return false;
    // Set before the event and the notification, so that listeners see a caret that fits the new
    // text.
    selection_ = *caret;
    setNeedsDisplay();
    sendActionsForControlEvents(kControlEventEditingChanged);
    post(kUITextFieldTextDidChangeNotification);
    return true;
}

void TextField::insertText(const std::string& text) {
    if (!editing_) return;
    auto self = shared_from_this();
    // Only a text that is exactly one newline acts as the return key; a longer one that contains a
    // newline is inserted as it is.
    if (text == "\n") {
        handleReturn();
        return;
    }
    replaceRange(selection_, text);
}

void TextField::deleteBackward() {
    if (!editing_) return;
    auto self = shared_from_this();
    // Takes a composed character whole: with a letter and a two-unit emoji before the caret at 3,
    // the range is {1, 2} and the caret ends at 1. At the start of the text nothing is asked or
    // sent.
    if (auto range = text_editing::backwardDeletionRange(text_, selection_)) replaceRange(*range, "");
}

void TextField::handleReturn() {
    if (auto delegate = delegate_.lock(); delegate && !delegate->textFieldShouldReturn(*this)) return;
    // Read before the actions run, since an action may change the registrations. Without a
    // listener for this event the field keeps its focus after return.
    const bool listened = (allControlEvents() & kControlEventEditingDidEndOnExit) != 0;
    sendActionsForControlEvents(kControlEventEditingDidEndOnExit);
    // An action may already have ended the editing, hence the second look at editing_. The
    // delegate can still refuse the end in resignFirstResponder.
    if (listened && editing_) resignFirstResponder();
}

void TextField::endTrackingWithTouch_withEvent(const Touch* touch, Event* event) {
    (void)event;
    if (touch && isTouchInside() && !editing_) becomeFirstResponder();
}

// ---- Drawing ----

std::string TextField::displayText(const std::string& text) const {
    if (!secure_) return text;
    std::string bullets;
    // One bullet for each composed character, so a letter with a combining accent shows one and
    // not two.
    for (std::size_t i = 0, n = foundation::composedCharacterSequences(text).size(); i < n; ++i) bullets += kBullet;
    return bullets;
}

void TextField::drawRect(const Rect& rect) {
    (void)rect;
    auto context = graphics::getCurrentContext();
    if (!context) return;
    const Rect b = bounds();
    const Rect border = borderRectForBounds(b);
    switch (borderStyle_) {
        case TextBorderStyle::None: break;
        case TextBorderStyle::Line:
            context->setStrokeColor(Color::black());
            // A stroke straddles its path: half a point inwards, a width of 1 stays just within
            // the border. The bezel's inset of 1 does the same for its width of 2.
            context->strokeRectWithWidth(border.insetBy(0.5f, 0.5f), 1);
            break;
        case TextBorderStyle::Bezel:
            context->setStrokeColor(Color::white(0.45f));
            context->strokeRectWithWidth(border.insetBy(1, 1), 2);
            break;
        case TextBorderStyle::RoundedRect: {
            graphics::Path outline = graphics::Path::withRoundedRect(border.insetBy(0.5f, 0.5f), 5);
            context->setFillColor(Color::whiteColor());
            context->fillPath(outline);
            outline.setLineWidth(0.5f);
            context->setStrokeColor(Color::white(0.75f));
            context->strokePath(outline);
            break;
        }
    }

    // Depends on the text alone, so the placeholder stays during editing until something is typed.
    // It is drawn unmasked even in a secure field.
    const bool showPlaceholder = text_.empty() && !placeholder_.empty();
    const Rect area = showPlaceholder ? placeholderRectForBounds(b) : (editing_ ? editingRectForBounds(b) : textRectForBounds(b));
    const std::string shown = showPlaceholder ? placeholder_ : displayText(text_);
    TextAttributes attributes;
    attributes.font = font_;
    attributes.foregroundColor = showPlaceholder ? Color::white(0.7f) : textColor_.value_or(Color::black());
    attributes.lineBreakMode = graphics::LineBreakMode::Clipping;
    // "A" stands in for an empty text so that the caret still has a height.
    const CGFloat lineHeight = StringDrawing::sizeWithAttributes(shown.empty() ? "A" : shown, attributes).height;
    const CGFloat textWidth = shown.empty() ? 0 : StringDrawing::sizeWithAttributes(shown, attributes).width;

    CGFloat y = area.origin.y;
    switch (contentVerticalAlignment()) {
        case ControlContentVerticalAlignment::Center:
        // An area 30 high with a line of 20 moves the text down by 5. Fill is treated as Center.
        case ControlContentVerticalAlignment::Fill: y += (area.size.height - lineHeight) / 2; break;
        case ControlContentVerticalAlignment::Bottom: y = area.maxY() - lineHeight; break;
        case ControlContentVerticalAlignment::Top: break;
    }
    // x may lie left of the area: while editing, a text 130 wide in an area from 7 to 107 starts
    // at -23, and the clip below hides the overflow.
    CGFloat x = area.origin.x;
    if (alignment_ == graphics::TextAlignment::Center) x += (area.size.width - textWidth) / 2;
    if (alignment_ == graphics::TextAlignment::Right) x = area.maxX() - textWidth;
    // While editing, text wider than the field scrolls so that its end shows.
    if (editing_ && textWidth > area.size.width) x = area.maxX() - textWidth;

    context->saveGState();
    context->clipToRect(area);
    // With the line fragment origin, y is the top of the line and not its baseline, which is how y
    // was worked out above.
    StringDrawing::drawWithRect(*context, shown, Rect(x, y, 0, 0), graphics::kStringDrawingUsesLineFragmentOrigin,
                                attributes);
    if (editing_ && selection_.length == 0) {
        // The caret after the characters before the selection.
        CGFloat caretX = showPlaceholder ? area.origin.x : x;
        if (!showPlaceholder) {
            // Measured as displayed, so in a secure field the caret follows the bullets and not
            // the hidden letters.
            const std::string before = displayText(foundation::substringWithRange(text_, {0, selection_.location}));
            caretX += StringDrawing::sizeWithAttributes(before, attributes).width;
        }
        context->setFillColor(Color::rgb(0, 0.478f, 1));
        context->fillRect(Rect(caretX, y, 2, lineHeight));
    }
    // Lifts the clip again, so that it does not limit later drawing in this context.
    context->restoreGState();
}

}  // namespace platform::ui

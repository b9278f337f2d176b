// platform::ui::TextField: stands in for the phone's one-line text field (UITextField).
// Reproduced:
// - text, placeholder, font (17-point system font), text colour, alignment, border styles (none,
//   line, bezel, rounded rectangle), secure entry (drawn as bullets), the keyboard, return-key and
//   autocorrection settings (kept), clearsOnBeginEditing, the selection in UTF-16 units;
// - editing: a tap (touch up inside) or becomeFirstResponder starts it when the delegate allows;
//   resignFirstResponder ends it when the delegate allows; leaving the window ends it. Each
//   start and end calls the delegate, sends the editing control event and posts the phone's
//   notification, in that order; the Keyboard shows for the field;
// - typing through the Keyboard: each character asks the delegate's
//   textField_shouldChangeCharactersInRange_replacementString with the selection (refused: the
//   text stays), then replaces the selection, sends editing-changed and posts text-did-change;
//   backspace deletes the selection or the character before the caret the same way; return asks
//   textFieldShouldReturn and then sends editing-did-end-on-exit, which ends editing when some
//   target listens for it (as on the phone);
// - setText changes the text without delegate calls, events or notifications.
// Left out: the clear button (kept as a mode, not drawn or tapped), left and right views, the
//   edit menu, marked text; the caret is drawn at the end of the selection.
// Main thread only. Tests: tests/platform/ui/TextFieldTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/Control.h"
#include "platform/ui/KeyInput.h"

namespace platform::ui {

class TextFieldDelegate;

inline constexpr const char* kUITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline constexpr const char* kUITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline constexpr const char* kUITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

// The phone's border styles (UITextBorderStyle) and view modes (UITextFieldViewMode).
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
// The phone's keyboard settings (UIKeyboardType, UIReturnKeyType, UITextAutocorrectionType):
// kept for the callers that set them.
enum class KeyboardType { Default = 0, ASCIICapable = 1, NumbersAndPunctuation = 2, URL = 3, NumberPad = 4,
                          PhonePad = 5, NamePhonePad = 6, EmailAddress = 7, DecimalPad = 8 };
enum class ReturnKeyType { Default = 0, Go = 1, Google = 2, Join = 3, Next = 4, Route = 5, Search = 6, Send = 7,
                           Yahoo = 8, Done = 9, EmergencyCall = 10 };
enum class TextAutocorrectionType { Default = 0, No = 1, Yes = 2 };

class TextField : public Control, public KeyInput {
public:
    TextField();
    explicit TextField(const Rect& frame);
    ~TextField() override;

    // ---- Text ----
    const std::string& text() const { return text_; }
    void setText(std::string text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    // The selection (UTF-16 units); a length of 0 is the caret.
    foundation::TextRange selectedRange() const { return selection_; }
    void setSelectedRange(foundation::TextRange range);

    // ---- Look ----
    const std::shared_ptr<const graphics::Font>& font() const { return font_; }
    void setFont(std::shared_ptr<const graphics::Font> font);
    const std::optional<Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color);
    graphics::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(graphics::TextAlignment alignment);
    TextBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TextBorderStyle style);
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure);
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    void setClearsOnBeginEditing(bool clears) { clearsOnBeginEditing_ = clears; }
    KeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(KeyboardType type) { keyboardType_ = type; }
    ReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
    TextAutocorrectionType autocorrectionType() const { return autocorrectionType_; }
    void setAutocorrectionType(TextAutocorrectionType type) { autocorrectionType_ = type; }

    // ---- Delegate and editing ----
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isEditing() const { return editing_; }

    // ---- Geometry ----
    virtual Rect borderRectForBounds(const Rect& bounds) const;
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect placeholderRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const;

    // ---- Responder and key input ----
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void endTrackingWithTouch_withEvent(const Touch* touch, Event* event) override;
    void willMoveToWindow(const std::shared_ptr<Window>& newWindow) override;
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

private:
    void beginEditing();
    void endEditing();
    // Replaces range with string when the delegate allows; answers whether it did.
    bool replaceRange(foundation::TextRange range, const std::string& string);
    void handleReturn();
    // What the field shows for a text: the text, or bullets for secure entry.
    std::string displayText(const std::string& text) const;
    void post(const char* name);

    std::string text_;
    std::string placeholder_;
    foundation::TextRange selection_;
    std::shared_ptr<const graphics::Font> font_;
    std::optional<Color> textColor_ = Color::black();
    std::weak_ptr<TextFieldDelegate> delegate_;
    graphics::TextAlignment alignment_ = graphics::TextAlignment::Left;
    TextBorderStyle borderStyle_ = TextBorderStyle::None;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    KeyboardType keyboardType_ = KeyboardType::Default;
    ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
    TextAutocorrectionType autocorrectionType_ = TextAutocorrectionType::Default;
    bool secure_ = false;
    bool clearsOnBeginEditing_ = false;
    bool editing_ = false;
};

}  // namespace platform::ui

// platform::ui::TextView: stands in for the phone's text view (UITextView): scrolling text of many
// lines that may be edited.
// Reproduced: text, font (12-point system font), text colour, alignment, editable and selectable
//   flags, textContainerInset (8 points above and below by default, as on the phone, plus a
//   5-point margin on each side for the line fragments), the selection in UTF-16 units; the
//   content size follows the wrapped text so the view scrolls it (it is a ScrollView);
//   sizeThatFits (the wrapped text's height at a width, with the insets);
//   editing as text fields: a tap or becomeFirstResponder starts it when the text view is
//   editable and the delegate allows, resignFirstResponder ends it when the delegate allows,
//   leaving the window ends it; the delegate calls and the phone's notifications; typing through
//   the Keyboard asks textView_shouldChangeTextInRange_replacementText for each character (return
//   is a "\n" like any other), then textViewDidChange and text-did-change follow; setText tells
//   nobody.
// Left out: data detectors, attributed text, the edit menu, the caret and selection drawing.
// Main thread only. Tests: tests/platform/ui/TextViewTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/StringUtilities.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/StringDrawing.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/ScrollView.h"

namespace platform::ui {

class TextViewDelegate;

inline constexpr const char* kUITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline constexpr const char* kUITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline constexpr const char* kUITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class TextView : public ScrollView, public KeyInput {
public:
    // The margin of the text container's line fragments on each side.
    static constexpr CGFloat kLineFragmentPadding = 5;

    TextView();
    explicit TextView(const Rect& frame);
    ~TextView() override;

    // ---- Text ----
    const std::string& text() const { return text_; }
    void setText(std::string text);
    foundation::TextRange selectedRange() const { return selection_; }
    void setSelectedRange(foundation::TextRange range);

    // ---- Look ----
    const std::shared_ptr<const graphics::Font>& font() const { return font_; }
    void setFont(std::shared_ptr<const graphics::Font> font);
    const std::optional<Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color);
    graphics::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(graphics::TextAlignment alignment);
    EdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(const EdgeInsets& inset);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable) { selectable_ = selectable; }

    // ---- Delegate and editing (the delegate is the scroll view delegate too) ----
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
    bool isEditing() const { return editing_; }

    // ---- Responder and key input ----
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void touchesEnded_withEvent(const TouchSet& touches, Event* event) override;
    void willMoveToWindow(const std::shared_ptr<Window>& newWindow) override;
    void layoutSubviews() override;
    void drawRect(const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

private:
    graphics::TextAttributes attributes() const;
    // The wrapped text's size at a view width.
    Size textSize(CGFloat width) const;
    void textChanged();
    bool replaceRange(foundation::TextRange range, const std::string& string);
    void beginEditing();
    void endEditing();
    void post(const char* name);

    std::string text_;
    foundation::TextRange selection_;
    std::shared_ptr<const graphics::Font> font_;
    std::optional<Color> textColor_ = Color::black();
    std::weak_ptr<TextViewDelegate> delegate_;
    graphics::TextAlignment alignment_ = graphics::TextAlignment::Left;
    EdgeInsets textContainerInset_{8, 0, 8, 0};
    bool editable_ = true;
    bool selectable_ = true;
    bool editing_ = false;
};

}  // namespace platform::ui

// platform::ui::TextViewDelegate: stands in for the phone's text view delegate
// (UITextViewDelegate), which is also the text view's scroll view delegate. Every method is
// optional: the defaults allow everything and do nothing. Held weakly by the text view.
// Tests: tests/platform/ui/TextViewTest.cpp
#pragma once

#include <string>

#include "platform/foundation/StringUtilities.h"
#include "platform/ui/ScrollViewDelegate.h"

namespace platform::ui {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool textViewShouldBeginEditing(TextView& textView) { return (void)textView, true; }
    virtual bool textViewShouldEndEditing(TextView& textView) { return (void)textView, true; }
    virtual void textViewDidBeginEditing(TextView& textView) { (void)textView; }
    virtual void textViewDidEndEditing(TextView& textView) { (void)textView; }
    // range is in UTF-16 units of the text before the change; text replaces it ("" deletes).
    virtual bool textView_shouldChangeTextInRange_replacementText(TextView& textView, foundation::TextRange range,
                                                                  const std::string& text) {
        (void)textView, (void)range, (void)text;
        return true;
    }
    virtual void textViewDidChange(TextView& textView) { (void)textView; }
    virtual void textViewDidChangeSelection(TextView& textView) { (void)textView; }
};

}  // namespace platform::ui

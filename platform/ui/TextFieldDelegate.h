// platform::ui::TextFieldDelegate: stands in for the phone's text field delegate
// (UITextFieldDelegate). Every method is optional: the defaults allow everything and do nothing.
// Held weakly by the text field. Tests: tests/platform/ui/TextFieldTest.cpp
#pragma once

#include <string>

#include "platform/foundation/StringUtilities.h"

namespace platform::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField& textField) { return (void)textField, true; }
    virtual void textFieldDidBeginEditing(TextField& textField) { (void)textField; }
    virtual bool textFieldShouldEndEditing(TextField& textField) { return (void)textField, true; }
    virtual void textFieldDidEndEditing(TextField& textField) { (void)textField; }
    // range is in UTF-16 units of the text before the change; string replaces it ("" deletes).
    virtual bool textField_shouldChangeCharactersInRange_replacementString(TextField& textField,
                                                                          foundation::TextRange range,
                                                                          const std::string& string) {
        (void)textField, (void)range, (void)string;
        return true;
    }
    virtual bool textFieldShouldClear(TextField& textField) { return (void)textField, true; }
    virtual bool textFieldShouldReturn(TextField& textField) { return (void)textField, true; }
};

}  // namespace platform::ui

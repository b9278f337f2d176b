// platform::ui::KeyInput: stands in for the phone's key input protocol (UIKeyInput): what a
// responder that takes typing answers. Text fields and text views adopt it; the Keyboard types
// into the first responder through it. Main thread only.
// Tests: tests/platform/ui/TextFieldTest.cpp
#pragma once

#include <string>

namespace platform::ui {

class KeyInput {
public:
    virtual ~KeyInput() = default;
    virtual bool hasText() const = 0;
    // Inserts text at the selection (replacing it); "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    // Deletes the selection, or the character before the caret.
    virtual void deleteBackward() = 0;
};

}  // namespace platform::ui

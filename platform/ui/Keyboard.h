// platform::ui::Keyboard: the stand-in for the phone's on-screen keyboard: it appears while a text
// input is first responder and is what tests and the tour type into.
// Reproduced: the keyboard notifications with the phone's names and user-info keys (frames as the
//   phone's rectangle text "{{x, y}, {w, h}}", read back with rectFromUserInfo; animation duration
//   0.25 s, curve 7): when an input becomes first responder, will-change-frame and will-show at
//   once and did-change-frame and did-show 0.25 s later on the main run loop; when the last input
//   resigns, the hide notifications the same way; moving from one input to another keeps the
//   keyboard up (will-show and did-show again, no hide), as on the phone. The keyboard is 216
//   points high across the bottom of the main screen.
// Typing: typeText enters each character through the input's insertText (so text fields ask
//   their delegates character by character), pressReturn enters "\n", pressBackspace deletes.
// Left out: drawing the keyboard (it takes no room in screenshots), keyboard types and
//   appearances (kept by the text inputs, not used), input accessory views.
// Main thread only. Tests: tests/platform/ui/TextFieldTest.cpp
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {

class KeyInput;

using graphics::CGFloat;
using graphics::Rect;

inline constexpr const char* kUIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline constexpr const char* kUIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline constexpr const char* kUIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline constexpr const char* kUIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline constexpr const char* kUIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline constexpr const char* kUIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline constexpr const char* kUIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline constexpr const char* kUIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline constexpr const char* kUIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";

class Keyboard {
public:
    static constexpr CGFloat kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;

    static Keyboard& shared();

    // ---- For text inputs ----
    // The input became first responder: the keyboard shows (or stays) for it.
    void inputDidBecomeFirstResponder(const std::shared_ptr<KeyInput>& input);
    // The input gave first responder up: unless another input takes the keyboard before the run
    // loop's next turn, it hides.
    void inputDidResignFirstResponder(const KeyInput* input);

    // ---- State ----
    bool isVisible() const { return visible_; }
    // In screen coordinates: across the bottom while visible, just below the screen otherwise.
    Rect frame() const;
    std::shared_ptr<KeyInput> currentInput() const { return input_.lock(); }

    // ---- Typing (tests and the tour) ----
    // Each character (a composed character sequence) in turn; answers false when no input has
    // the keyboard (nothing typed).
    bool typeText(std::string_view text);
    bool pressReturn();
    bool pressBackspace(int times = 1);

    // A keyboard frame from a notification's user info; nullopt when missing or unreadable.
    static std::optional<Rect> rectFromUserInfo(const foundation::Dictionary& userInfo, std::string_view key);

    // Hidden, no input, pending notifications dropped.
    void resetForTesting();

private:
    Keyboard() = default;
    Rect shownFrame() const;
    Rect hiddenFrame() const;
    void post(const char* willName, const char* didName, const Rect& begin, const Rect& end);
    void hideIfUnused();

    std::weak_ptr<KeyInput> input_;
    bool visible_ = false;
};

}  // namespace platform::ui

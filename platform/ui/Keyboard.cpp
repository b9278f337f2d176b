/*
 * Tracks which input has the keyboard, announces showing and hiding through notifications, and
 * types into that input. Showing happens at once, but a resignation only schedules hideIfUnused on
 * the main run loop, so another input can take over first. The input is held weakly and looked up
 * again for each keystroke.
 */
#include "platform/ui/Keyboard.h"

#include <cstdio>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/StringUtilities.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/Screen.h"

namespace platform::ui {

Keyboard& Keyboard::shared() {
    static Keyboard keyboard;
    return keyboard;
}

Rect Keyboard::shownFrame() const {
    const Rect screen = Screen::mainScreen()->bounds();
    // On a screen 480 points high starting at 0, the shown frame starts at 264 and the hidden one
    // at 480.
    return Rect(screen.origin.x, screen.maxY() - kHeight, screen.size.width, kHeight);
}

Rect Keyboard::hiddenFrame() const {
    const Rect screen = Screen::mainScreen()->bounds();
    return Rect(screen.origin.x, screen.maxY(), screen.size.width, kHeight);
}

Rect Keyboard::frame() const { return visible_ ? shownFrame() : hiddenFrame(); }

void Keyboard::post(const char* willName, const char* didName, const Rect& begin, const Rect& end) {
    foundation::Dictionary info{
        {kUIKeyboardFrameBeginUserInfoKey, graphics::toString(begin)},
        {kUIKeyboardFrameEndUserInfoKey, graphics::toString(end)},
        {kUIKeyboardAnimationDurationUserInfoKey, kAnimationDuration},
        {kUIKeyboardAnimationCurveUserInfoKey, kAnimationCurve},
    };
    auto& center = foundation::NotificationCenter::defaultCenter();
    // A transition that starts cancels the "did" notifications of one still under way.
    dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "didNotifications");
    center.post(kUIKeyboardWillChangeFrameNotification, this, info);
    center.post(willName, this, info);
    std::string did = didName;
    // The closure owns copies of the name and the info, so the later notifications carry the same
    // frames as the first ones.
    dispatch::RunLoop::main().performAfterDelay(this, "didNotifications", [this, did, info] {
        auto& notifications = foundation::NotificationCenter::defaultCenter();
        notifications.post(kUIKeyboardDidChangeFrameNotification, this, info);
        notifications.post(did, this, info);
    }, kAnimationDuration);
}

void Keyboard::inputDidBecomeFirstResponder(const std::shared_ptr<KeyInput>& input) {
    if (!input) return;
    // Withdraws the hide scheduled when the previous input resigned, which keeps the keyboard up
    // between inputs.
    dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "hideIfUnused");
    // Read before visible_ changes, because it decides the begin frame: an already visible
    // keyboard begins and ends in the same place.
    const bool wasVisible = visible_;
    input_ = input;
    visible_ = true;
    post(kUIKeyboardWillShowNotification, kUIKeyboardDidShowNotification, wasVisible ? shownFrame() : hiddenFrame(),
         shownFrame());
}

void Keyboard::inputDidResignFirstResponder(const KeyInput* input) {
    // A late resignation from an input that has already been replaced is ignored, so it cannot
    // take the keyboard from its successor. The pointer is only compared, not dereferenced.
    if (!input || input_.lock().get() != input) return;
    input_.reset();
    dispatch::RunLoop::main().cancelPreviousPerformRequests(this, "hideIfUnused");
    dispatch::RunLoop::main().performAfterDelay(this, "hideIfUnused", [this] { hideIfUnused(); }, 0);
}

void Keyboard::hideIfUnused() {
    if (!visible_ || input_.lock()) return;
    visible_ = false;
    post(kUIKeyboardWillHideNotification, kUIKeyboardDidHideNotification, shownFrame(), hiddenFrame());
}

bool Keyboard::typeText(std::string_view text) {
    auto input = input_.lock();
    if (!input) return false;
    for (const std::string& character : foundation::composedCharacterSequences(text)) {
        // The input may give the keyboard up while it takes a character (a return that ends editing).
        auto current = input_.lock();
        // Losing the input midway ends the typing but still answers true. If another input has
        // taken over, the remaining characters go to that one.
        if (!current) break;
        current->insertText(character);
    }
    return true;
}

bool Keyboard::pressReturn() { return typeText("\n"); }

bool Keyboard::pressBackspace(int times) {
    auto input = input_.lock();
    if (!input) return false;
    // Zero or negative times deletes nothing, yet answers true while an input is present.
    for (int i = 0; i < times; ++i) {
        auto current = input_.lock();
        if (!current) break;
        current->deleteBackward();
    }
    return true;
}

std::optional<Rect> Keyboard::rectFromUserInfo(const foundation::Dictionary& userInfo, std::string_view key) {
    auto found = userInfo.find(key);
    if (found == userInfo.end() || !found->second.isString()) return std::nullopt;
    const std::string text = found->second.stringValue();
    float x = 0, y = 0, w = 0, h = 0;
    // All four numbers must be read: "{{0, 264}, {320, 216}}" gives x 0, y 264, width 320 and
    // height 216.
    if (std::sscanf(text.c_str(), " {{%f , %f} , {%f , %f}}", &x, &y, &w, &h) != 4) return std::nullopt;
    return Rect(x, y, w, h);
}

void Keyboard::resetForTesting() {
    dispatch::RunLoop::main().cancelPreviousPerformRequests(this);
    input_.reset();
    // Cleared directly rather than through hideIfUnused, so no hide notifications are posted.
    visible_ = false;
}

}  // namespace platform::ui

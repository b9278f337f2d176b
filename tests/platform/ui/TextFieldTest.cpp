// Text fields typed into through the keyboard stand-in: delegate questions per character, the
// editing life cycle with its events and notifications, and the keyboard notifications.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextFieldDelegate.h"

using platform::foundation::NotificationCenter;
using platform::foundation::ObserverToken;
using platform::foundation::TextRange;
using platform::graphics::Rect;
using namespace platform::ui;

namespace text_field_test {

// Refuses digits; records what it is asked; may refuse to end editing.
class DigitlessDelegate : public TextFieldDelegate {
public:
    // Questions and life-cycle calls share one list, so their order relative to each other can be
    // checked.
    std::vector<std::string> calls;
    bool allowEnd = true;

    // Logs each question as location, length and replacement before answering. An empty
    // replacement is a deletion and is let through first, which also keeps the look at the first
    // character to strings that have one.
    bool textField_shouldChangeCharactersInRange_replacementString(TextField&, TextRange range,
                                                                  const std::string& string) override {
        calls.push_back(std::to_string(range.location) + "," + std::to_string(range.length) + " '" + string + "'");
        // The cast is needed because isdigit is undefined for negative values, which the bytes of
        // a non-ASCII character can be where char is signed.
        return string.empty() || !std::isdigit(static_cast<unsigned char>(string[0]));
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    // The answer is not logged, so the list holds didEnd only when editing really ended.
    bool textFieldShouldEndEditing(TextField&) override { return allowEnd; }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
};

// Puts a field with the digit-refusing delegate into the window and logs keyboard and editing
// notifications in the order they arrive. The notes are not tied to one field: a second field
// added by a test shows up in the same list.
class TextFieldTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        field = std::make_shared<TextField>(Rect(20, 100, 280, 30));
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        field->setDelegate(delegate);
        window->addSubview(field);
        for (const char* name : {kUIKeyboardWillShowNotification, kUIKeyboardDidShowNotification,
                                 kUIKeyboardWillHideNotification, kUIKeyboardDidHideNotification,
                                 kUITextFieldTextDidBeginEditingNotification, kUITextFieldTextDidChangeNotification,
                                 kUITextFieldTextDidEndEditingNotification}) {
            observers.push_back(NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const platform::foundation::Notification& n) {
                    notes.push_back(n.name);
                    // Each announcement overwrites the frame, so it holds the latest one; an empty
                    // value means that the keyboard was never announced.
                    if (n.name == kUIKeyboardWillShowNotification)
                        shownFrame = Keyboard::rectFromUserInfo(n.userInfo, kUIKeyboardFrameEndUserInfoKey);
                }));
        }
    }
    // The observers capture the fixture, so their tokens are dropped first. The keyboard is shared
    // by the whole process and is reset so that its state does not reach the next test.
    void TearDown() override {
        observers.clear();
        Keyboard::shared().resetForTesting();
        UITest::TearDown();
    }

    std::shared_ptr<TextField> field;
    std::shared_ptr<DigitlessDelegate> delegate = std::make_shared<DigitlessDelegate>();
    std::vector<ObserverToken> observers;
    std::vector<std::string> notes;
    std::optional<Rect> shownFrame;
};

}  // namespace text_field_test
using namespace text_field_test;

TEST_F(TextFieldTest, TypingAsksTheDelegateForEachCharacter) {
    int changes = 0;
    field->addTarget_action_forControlEvents({}, "changed:", [&](Control&, Event*) { ++changes; },
                                             kControlEventEditingChanged);
    EventInjector::tap({100, 115});
    ASSERT_TRUE(field->isEditing());
    // Drops the didBegin that the tap caused, leaving only the questions asked while typing.
    delegate->calls.clear();

    EXPECT_TRUE(Keyboard::shared().typeText("ab1c"));
    EXPECT_EQ(field->text(), "abc");
    // The refused 1 leaves the caret at 2, so c is asked about at the same location. Four
    // questions but three changes: a refusal sends no changed event.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"0,0 'a'", "1,0 'b'", "2,0 '1'", "2,0 'c'"}));
    EXPECT_EQ(changes, 3);

    // Backspace removes a whole composed character; the range counts UTF-16 units.
    Keyboard::shared().typeText("\xF0\x9F\x98\x80");  // an emoji: two UTF-16 units
    delegate->calls.clear();
    Keyboard::shared().pressBackspace();
    // The emoji follows abc, so it starts at 3 and covers 2 units. One press asks one question for
    // the whole pair, which keeps half a character from being left behind.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"3,2 ''"});
    EXPECT_EQ(field->text(), "abc");

    // Typing replaces the selection.
    field->setSelectedRange({0, 2});
    Keyboard::shared().typeText("X");
    EXPECT_EQ(field->text(), "Xc");
    // X took the place of a and b, and the caret stands behind it with nothing selected.
    EXPECT_EQ(field->selectedRange(), (TextRange{1, 0}));
    // Text set from code asks nobody and tells nobody.
    const auto before = notes.size();
    field->setText("plain");
    EXPECT_EQ(notes.size(), before);
}

TEST_F(TextFieldTest, EditingShowsTheKeyboardAndEndingHidesIt) {
    auto other = std::make_shared<TextField>(Rect(20, 200, 280, 30));
    window->addSubview(other);

    EventInjector::tap({100, 115});
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"didBegin"});
    // Checked before any time passes: the field reports the start of editing first, then the
    // keyboard announces itself. The did-show notice arrives only once the run below has let time
    // go by.
    EXPECT_EQ(notes, (std::vector<std::string>{kUITextFieldTextDidBeginEditingNotification,
                                               kUIKeyboardWillShowNotification}));
    ASSERT_TRUE(shownFrame.has_value());
    // The keyboard is 216 points high at the bottom of a 320 by 568 screen, so its top edge is at
    // 352.
    EXPECT_EQ(*shownFrame, Rect(0, 568 - 216, 320, 216));
    run(0.3);
    EXPECT_EQ(notes.back(), kUIKeyboardDidShowNotification);
    EXPECT_TRUE(Keyboard::shared().isVisible());

    // Moving to another field keeps the keyboard up.
    notes.clear();
    EventInjector::tap({100, 215});
    run(0.3);
    EXPECT_FALSE(field->isEditing());
    EXPECT_TRUE(other->isEditing());
    // The first field ends before the second begins. The keyboard announces itself again for the
    // new field, but no hide notice comes between.
    EXPECT_EQ(notes, (std::vector<std::string>{kUITextFieldTextDidEndEditingNotification,
                                               kUITextFieldTextDidBeginEditingNotification,
                                               kUIKeyboardWillShowNotification, kUIKeyboardDidShowNotification}));

    // Leaving the window ends editing; the keyboard hides.
    notes.clear();
    other->removeFromSuperview();
    // Editing ends within the removal itself, with no run in between; only the keyboard's hiding
    // takes time.
    EXPECT_FALSE(other->isEditing());
    run(0.3);
    EXPECT_EQ(notes, (std::vector<std::string>{kUITextFieldTextDidEndEditingNotification,
                                               kUIKeyboardWillHideNotification, kUIKeyboardDidHideNotification}));
    EXPECT_FALSE(Keyboard::shared().isVisible());
    // With no field editing there is nothing to receive the text, and the call reports that by
    // returning false.
    EXPECT_FALSE(Keyboard::shared().typeText("x"));
}

TEST_F(TextFieldTest, ReturnEndsEditingOnlyWhenSomeoneListensAndTheDelegateAgrees) {
    ASSERT_TRUE(field->becomeFirstResponder());
    Keyboard::shared().pressReturn();
    EXPECT_TRUE(field->isEditing());  // nobody listens for the return

    int exits = 0;
    field->addTarget_action_forControlEvents({}, "done:", [&](Control&, Event*) { ++exits; },
                                             kControlEventEditingDidEndOnExit);
    delegate->allowEnd = false;
    Keyboard::shared().pressReturn();
    // The exit event is sent although the delegate refuses, so a listener must not take it as
    // proof that editing ended.
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(field->isEditing());

    delegate->allowEnd = true;
    Keyboard::shared().pressReturn();
    EXPECT_EQ(exits, 2);
    EXPECT_FALSE(field->isEditing());
    // The return presses ended editing or did nothing; none of them put a line break into the
    // text.
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(delegate->calls.back(), "didEnd");
}

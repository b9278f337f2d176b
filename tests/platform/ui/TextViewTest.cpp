// Text views: typing with a delegate that refuses characters, the content that grows with the
// text, and read-only text views.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/TextViewDelegate.h"

using platform::foundation::TextRange;
using platform::graphics::Rect;
using namespace platform::ui;

namespace text_view_test {

// Turns down the single character x and logs the location and text of each request. Changes are
// counted apart from the log, so the indices into it follow from the requests and didBegin alone.
class RefusingDelegate : public TextViewDelegate {
public:
    std::vector<std::string> calls;
    bool textView_shouldChangeTextInRange_replacementText(TextView&, TextRange range, const std::string& text) override {
        calls.push_back(std::to_string(range.location) + " '" + text + "'");
        return text != "x";
    }
    void textViewDidBeginEditing(TextView&) override { calls.push_back("didBegin"); }
    void textViewDidChange(TextView&) override { ++changes; }
    int changes = 0;
};

class TextViewTest : public viewtest::UITest {
protected:
    // The keyboard outlives each test, so it is reset before the base class takes the window down.
    void TearDown() override {
        Keyboard::shared().resetForTesting();
        UITest::TearDown();
    }
};

}  // namespace text_view_test
using namespace text_view_test;

TEST_F(TextViewTest, TypingAsksTheDelegateAndTheContentGrows) {
    auto delegate = std::make_shared<RefusingDelegate>();
    auto textView = std::make_shared<TextView>(Rect(20, 100, 200, 100));
    textView->setDelegate(delegate);
    window->addSubview(textView);
    // Lays the view out before measuring, so that the height of one line is a settled value to
    // compare with later.
    textView->layoutIfNeeded();
    const float oneLine = textView->contentSize().height;

    EventInjector::tap({100, 150});
    ASSERT_TRUE(textView->isEditing());
    // The cast picks out the KeyInput part of the view, the type that the keyboard holds, so that
    // both sides compare the same kind of pointer.
    EXPECT_EQ(Keyboard::shared().currentInput().get(), static_cast<KeyInput*>(textView.get()));
    Keyboard::shared().typeText("Hix");
    Keyboard::shared().pressReturn();
    Keyboard::shared().typeText("there");
    EXPECT_EQ(textView->text(), "Hi\nthere");
    EXPECT_EQ(delegate->calls[0], "didBegin");
    EXPECT_EQ(delegate->calls[3], "2 'x'");
    // Entry 0 is didBegin and 1 and 2 are H and i. The refused x at location 2 moved nothing, so
    // the line break is asked about at 2 as well.
    EXPECT_EQ(delegate->calls[4], "2 '\n'");
    // Two letters, the line break and the five letters of there make 8; the refused x does not
    // count.
    EXPECT_EQ(delegate->changes, 8);

    textView->layoutIfNeeded();
    EXPECT_GT(textView->contentSize().height, oneLine + 10);  // a second line
    // The content is the scroll view's: a program may scroll it.
    textView->setContentOffset({0, 10});
    EXPECT_FLOAT_EQ(textView->contentOffset().y, 10);
    EXPECT_TRUE(textView->resignFirstResponder());
    EXPECT_FALSE(textView->isEditing());
}

TEST_F(TextViewTest, ReadOnlyTextViewShowsTextWithinItsInsets) {
    auto textView = std::make_shared<TextView>(Rect(0, 0, 200, 50));
    textView->setEditable(false);
    textView->setText("Terms of use");
    window->addSubview(textView);
    EventInjector::tap({100, 25});
    EXPECT_FALSE(textView->isEditing());
    EXPECT_FALSE(textView->becomeFirstResponder());

    const float plain = textView->sizeThatFits({200, 0}).height;
    textView->setTextContainerInset({20, 0, 30, 0});
    // The new insets add 20 + 30 = 50 in place of the 16 that the default top and bottom insets
    // took, while the text's own height stays the same.
    EXPECT_FLOAT_EQ(textView->sizeThatFits({200, 0}).height, plain - 16 + 50);
}

// The search bar: typed text reported, the clear button shown while there is text and emptying
// it, the search key, and the text shifted right by the adjustment.
#include <gtest/gtest.h>

#include "ViewTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TextField.h"

using namespace platform::ui;

namespace search_bar_test {

class SearchBarRecorder : public SearchBarDelegate {
public:
    // Both callbacks append to one list, so a test can check the order of text changes relative to
    // the search key as well as their content.
    std::vector<std::string> calls;
    void searchBar_textDidChange(SearchBar&, const std::string& text) override { calls.push_back("text " + text); }
    void searchBarSearchButtonClicked(SearchBar&) override { calls.push_back("search"); }
};

class SearchBarTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        window->addSubview(bar);
        bar->setDelegate(recorder);
    }
    void TearDown() override {
        // The keyboard is shared by the whole process, so it is reset here to keep one test's
        // typing state from reaching the next.
        Keyboard::shared().resetForTesting();
        UITest::TearDown();
    }
    std::shared_ptr<SearchBar> bar = SearchBar::make(Rect(5, 5, 240, 34));
    std::shared_ptr<SearchBarRecorder> recorder = std::make_shared<SearchBarRecorder>();
};

}  // namespace search_bar_test
using namespace search_bar_test;

TEST_F(SearchBarTest, TypingClearingAndTheSearchKey) {
    // Typing goes through the shared keyboard, not the bar, so the bar must take focus first; the
    // later checks depend on it.
    ASSERT_TRUE(bar->becomeFirstResponder());
    EXPECT_TRUE(bar->isFirstResponder());
    EXPECT_TRUE(bar->clearButton()->isHidden());
    ASSERT_TRUE(Keyboard::shared().typeText("ab"));
    EXPECT_EQ(bar->text(), "ab");
    EXPECT_FALSE(bar->clearButton()->isHidden());
    Keyboard::shared().pressReturn();
    // Sends the button's action directly, so no touch or hit testing is involved.
    bar->clearButton()->sendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(bar->text(), "");
    EXPECT_TRUE(bar->clearButton()->isHidden());
    // Each typed character reports the whole text so far, and clearing reports an empty string,
    // which leaves "text " with its trailing space.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"text a", "text ab", "search", "text "}));
    // Setting the text reports nothing.
    bar->setText("quiet");
    EXPECT_EQ(recorder->calls.size(), 4u);
    EXPECT_FALSE(bar->clearButton()->isHidden());
    EXPECT_TRUE(bar->resignFirstResponder());
    EXPECT_FALSE(bar->isFirstResponder());
}

TEST_F(SearchBarTest, TheAdjustmentShiftsTheTextRight) {
    bar->layoutIfNeeded();
    const float before = bar->textField()->frame().origin.x;
    EXPECT_GE(before, bar->searchIconView()->frame().maxX()) << "the text runs over the search icon";
    // The frame is read after a second layout pass and compared with the first: an adjustment of 3
    // must give exactly before + 3.
    bar->setSearchTextPositionAdjustment(3);
    bar->layoutIfNeeded();
    EXPECT_FLOAT_EQ(bar->textField()->frame().origin.x, before + 3);
    // The shifted field must still end at or before the clear button.
    EXPECT_LE(bar->textField()->frame().maxX(), bar->clearButton()->frame().origin.x);
}

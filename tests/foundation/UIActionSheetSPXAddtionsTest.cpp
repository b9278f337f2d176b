// Action sheets with callbacks: button order with and without a destructive button, which
// callback a tap runs, and sheets without callbacks.
#include <gtest/gtest.h>

#include "foundation/UIActionSheetSPXAddtions.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

using platform::ui::AlertOverlayWindow;
using platform::ui::EventInjector;
using platform::graphics::Rect;
using platform::ui::View;
namespace sheets = UIActionSheetSPXAddtions;

// Sheets appear in an overlay window that is shared between tests, so it is reset before the base
// class takes down its own window.
class UIActionSheetSPXAddtionsTest : public viewtest::UITest {
protected:
    void TearDown() override {
        AlertOverlayWindow::resetForTesting();
        UITest::TearDown();
    }
    // Lets 0.3 seconds pass before the tap so the sheet can settle, and again afterwards so the
    // dismissal and its callbacks can run. The tap goes through the overlay window at the button's
    // centre instead of calling a handler directly, so hit testing is covered too.
    void tapButton(const std::shared_ptr<sheets::BlockActionSheet>& sheet, int index) {
        run(0.3);
        auto button = sheet->buttonAtIndex(index);
        // Inside a helper a failed ASSERT returns only from the helper; the test itself goes on to
        // its next expectation.
        ASSERT_NE(button, nullptr);
        const Rect frame = button->convertRect_toView(button->bounds(), nullptr);
        EventInjector::tap({frame.midX(), frame.midY()}, AlertOverlayWindow::current());
        run(0.3);
    }
    std::vector<std::string> calls;
};

TEST_F(UIActionSheetSPXAddtionsTest, TitlesThenCancelAndOnlyTheCancelCallbackForCancel) {
    // Cancel is added after the given titles, so two titles put it at index 2. Tapping it must run
    // only the cancel callback: a "dismiss 2" entry in calls would fail the comparison.
    auto sheet = sheets::actionSheetWithTitle_message_buttons_showInView_onDismiss_onCancel(
        "Share", "not shown", {"A", "B"}, std::shared_ptr<View>(window),
        [&](int index) { calls.push_back("dismiss " + std::to_string(index)); }, [&] { calls.push_back("cancel"); });
    EXPECT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "A");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "B");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "Cancel");
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    tapButton(sheet, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
}

TEST_F(UIActionSheetSPXAddtionsTest, DestructiveButtonComesFirstAndReportsIndexZero) {
    auto sheet = sheets::actionSheetWithTitle_message_destructiveButtonTitle_buttons_showInView_onDismiss_onCancel(
        "Delete?", std::nullopt, "D", {"A"}, std::shared_ptr<View>(window),
        [&](int index) { calls.push_back("dismiss " + std::to_string(index)); }, [&] { calls.push_back("cancel"); });
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "D");
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "A");
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    // The destructive button shifts the given titles by one: D is 0, A is 1, Cancel is 2. Its tap
    // is reported through the dismiss callback with index 0, so callers have to allow for the
    // shift.
    tapButton(sheet, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"dismiss 0"}));
}

TEST_F(UIActionSheetSPXAddtionsTest, NoCallbacksEmptyTitlesAndNoAnchor) {
    auto sheet = sheets::actionSheetWithTitle_message_buttons_showInView_onDismiss_onCancel(
        "Empty", std::nullopt, {}, std::shared_ptr<View>(window), nullptr, nullptr);
    EXPECT_EQ(sheet->numberOfButtons(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 0);
    // Both callbacks are null here, so the tap must close the sheet without calling either.
    tapButton(sheet, 0);
    EXPECT_FALSE(sheet->isVisible());

    // With no view to show it in, the sheet is still created and returned but never presented. The
    // null overlay also shows that the window of the first sheet is gone by now.
    auto unshown = sheets::actionSheetWithTitle_message_buttons_showInView_onDismiss_onCancel(
        "Nowhere", std::nullopt, {"A"}, std::monostate{}, nullptr, nullptr);
    run(0.3);
    EXPECT_FALSE(unshown->isVisible());
    EXPECT_EQ(AlertOverlayWindow::current(), nullptr);
}

}  // namespace

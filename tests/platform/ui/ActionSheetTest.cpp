// Action sheets: the order of their buttons, where they sit, and a tapped button's calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ViewTestSupport.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ActionSheetDelegate.h"
#include "platform/ui/AlertOverlayWindow.h"
#include "platform/ui/Button.h"

using platform::graphics::Color;
using platform::graphics::Point;
using platform::graphics::Rect;
using namespace platform::ui;

namespace action_sheet_test {

// Each callback becomes a line such as "clicked 2" in one shared list, so comparing the whole
// vector checks the index, the order of the calls and that no extra call came.
class RecordingDelegate : public ActionSheetDelegate {
public:
    std::vector<std::string> calls;
    void actionSheet_clickedButtonAtIndex(ActionSheet&, int index) override { note("clicked", index); }
    void actionSheet_didDismissWithButtonIndex(ActionSheet&, int index) override { note("didDismiss", index); }

private:
    void note(const char* what, int index) { calls.push_back(std::string(what) + " " + std::to_string(index)); }
};

class ActionSheetTest : public viewtest::UITest {
protected:
    // The overlay is reached through static functions, so its state would outlive the test. It is
    // cleared before the base fixture takes down what it set up.
    void TearDown() override {
        AlertOverlayWindow::resetForTesting();
        UITest::TearDown();
    }
    // gtest builds a new fixture for each test, so the list starts empty.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

}  // namespace action_sheet_test
using namespace action_sheet_test;

TEST_F(ActionSheetTest, DestructiveFirstCancelLastInAGroupOfItsOwn) {
    // Built the way the system's shortcut builds it: no cancel title, then "Cancel" added and
    // made the cancel button.
    auto sheet = std::make_shared<ActionSheet>();
    // With no cancel title, "D" takes index 0 and "A" index 1, which leaves index 2 for the button
    // added next.
    sheet->initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles("Share", delegate,
                                                                                            std::nullopt, "D", {"A"});
    // The returned index is what marks the button as cancel; the title "Cancel" alone is not
    // relied on.
    const int cancel = sheet->addButtonWithTitle("Cancel");
    sheet->setCancelButtonIndex(cancel);
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);

    sheet->showInView(window);
    run(0.3);
    ASSERT_TRUE(sheet->isVisible());
    // Converting to a null view gives window coordinates, so buttons can be compared whatever view
    // holds them, and the same numbers serve as tap points.
    auto windowFrame = [&](int index) {
        auto button = sheet->buttonAtIndex(index);
        return button->convertRect_toView(button->bounds(), nullptr);
    };
    // Stacked in index order; the cancel button alone at the bottom, 8 points from the edges.
    EXPECT_LT(windowFrame(0).minY(), windowFrame(1).minY());
    // The screen is 568 points high, so with a margin of 8 the cancel button's lower edge lies at
    // 560.
    EXPECT_FLOAT_EQ(windowFrame(2).maxY(), 568 - ActionSheet::kMargin);
    EXPECT_FLOAT_EQ(windowFrame(2).minX(), ActionSheet::kMargin);
    // The gap above the cancel button is at least one margin, which is what sets it apart as its
    // own group.
    EXPECT_GE(windowFrame(2).minY(), windowFrame(1).maxY() + ActionSheet::kMargin);
    EXPECT_EQ(sheet->buttonAtIndex(0)->titleColorForState(kControlStateNormal), Color::rgb(1, 0.231f, 0.188f));

    Rect cancelFrame = windowFrame(2);
    // The overlay is named as the target because the sheet is shown there and not in the window
    // passed to showInView.
    EventInjector::tap({cancelFrame.midX(), cancelFrame.midY()}, AlertOverlayWindow::current());
    run(0.3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked 2", "didDismiss 2"}));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(AlertOverlayWindow::current(), nullptr);
}

TEST_F(ActionSheetTest, SheetWithOnlyCancel) {
    auto sheet = std::make_shared<ActionSheet>();
    sheet->initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(std::nullopt, delegate,
                                                                                            "Cancel", std::nullopt, {});
    EXPECT_EQ(sheet->numberOfButtons(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 0);
    // With no other buttons there is no first one, and the index is -1, not the next free index.
    EXPECT_EQ(sheet->firstOtherButtonIndex(), -1);
    // A null bar button item is accepted: the sheet is still laid out, as the height read next
    // shows.
    sheet->showFromBarButtonItem_animated(nullptr, true);
    // One button and one margin make up the whole height, so a missing title and an empty button
    // group must add no space.
    EXPECT_FLOAT_EQ(sheet->frame().height(), ActionSheet::kButtonHeight + ActionSheet::kMargin);
    // Dismissing from code is not a tap: the delegate hears didDismiss but no "clicked", and
    // without animation it hears it before the call returns.
    sheet->dismissWithClickedButtonIndex_animated(0, false);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"didDismiss 0"});
}

TEST_F(ActionSheetTest, DismissedOnceWhileItFadesAndShownAgainAfterwards) {
    auto sheet = std::make_shared<ActionSheet>();
    sheet->initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "Photo", delegate, "Cancel", std::nullopt, {"Save"});
    sheet->showInView(window);
    run(0.3);
    auto save = sheet->buttonAtIndex(0);
    Rect frame = save->convertRect_toView(save->bounds(), nullptr);
    EventInjector::tap({frame.midX(), frame.midY()}, AlertOverlayWindow::current());
    // The sheet stops counting as visible at the tap itself, while its fade is still to run.
    EXPECT_FALSE(sheet->isVisible());
    run(0.05);
    // This asks for index 1 while the dismissal for index 0 is under way. The first index must
    // win, and didDismiss must come once.
    sheet->dismissWithClickedButtonIndex_animated(1, false);  // while it fades: nothing more
    run(0.3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"clicked 0", "didDismiss 0"}));

    // Cleared so that the second showing of the same sheet is compared alone.
    delegate->calls.clear();
    sheet->showInView(window);
    run(0.3);
    EXPECT_TRUE(sheet->isVisible());
    sheet->dismissWithClickedButtonIndex_animated(1, false);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"didDismiss 1"});
    EXPECT_EQ(AlertOverlayWindow::current(), nullptr);
}

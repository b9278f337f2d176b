// The list error panel: the centred stack for a message of any height, the refresh button only
// for a network error (its place kept in the centring), the message of each kind, long messages
// cut to 100 points, and the refresh tap reaching the object given at creation.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "foundation/SPXLocalizedString.h"
#include "foundation/UIInterfaceSPXAdditions.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewTestSupport.h"
#include "skin/SPXSkinManager.h"
#include "ui/SPXStampListErrorView.h"

using platform::graphics::Rect;

namespace {

// Counts refresh taps; two of these let a test tell which object a tap reached.
class RefreshCounter : public SPXStampListErrorViewDelegate {
public:
    int taps = 0;
    void tapRefreshButton() override { ++taps; }
};

class SPXStampListErrorViewTest : public viewtest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        SPXSkinManager::resetForTesting();
        // The panel starts 44 points down the window, but the frames checked below are relative to
        // the panel, so the 44 does not enter the stack's arithmetic.
        panel = SPXStampListErrorView::initWithFrame_delegate(Rect(0, 44, 320, 416), target);
        window->addSubview(panel);
    }
    // The stack's rule: centred in 416 with the button's 30 points counted.
    static float expectedTop(float messageHeight) { return (416 - (119 + 5 + messageHeight + 5 + 30)) / 2; }
    // Takes the message height from the label and derives the other positions from it. With a
    // height of 20 the stack is 119 + 5 + 20 + 5 + 30 = 179, so the image starts at (416 - 179) /
    // 2 = 118.5, the message at 242.5 and the button at 267.5.
    void expectStack() const {
        const float m = panel->messageLabel()->frame().height();
        EXPECT_FLOAT_EQ(panel->imageView()->frame().minY(), expectedTop(m));
        EXPECT_FLOAT_EQ(panel->messageLabel()->frame().minY(), expectedTop(m) + 124);
        EXPECT_FLOAT_EQ(panel->refreshButton()->frame().minY(), expectedTop(m) + 124 + m + 5);
    }

    std::shared_ptr<RefreshCounter> target = std::make_shared<RefreshCounter>();
    std::shared_ptr<SPXStampListErrorView> panel;
};

TEST_F(SPXStampListErrorViewTest, StackIsCentredAndTheButtonOnlyShowsForNetworkErrors) {
    EXPECT_EQ(panel->imageView()->frame().minX(), 101);
    EXPECT_EQ(panel->messageLabel()->frame().minX(), 15);
    // 15 points are left free on both sides: 320 - 2 * 15 = 290.
    EXPECT_EQ(panel->messageLabel()->frame().width(), 290);
    // No error type has been set yet, so a new panel starts out as a network error.
    EXPECT_EQ(panel->messageLabel()->text(), SPXLocalizedString("Network Error"));
    const float oneLine = panel->messageLabel()->frame().height();
    // A label without height would still satisfy the stack arithmetic, so an empty layout is ruled
    // out first.
    ASSERT_GT(oneLine, 10);
    expectStack();
    EXPECT_FALSE(panel->refreshButton()->isHidden());

    panel->updateViewWithErrorType(SPXListErrorTypeStampSectionExpired);
    EXPECT_TRUE(panel->refreshButton()->isHidden());
    expectStack();

    panel->updateViewWithErrorType(SPXListErrorTypeNetwork);
    EXPECT_FALSE(panel->refreshButton()->isHidden());
    // Returning to the first message must restore its height, which shows that the label is
    // measured afresh and keeps nothing from the message before.
    EXPECT_FLOAT_EQ(panel->messageLabel()->frame().height(), oneLine);
    expectStack();
}

TEST_F(SPXStampListErrorViewTest, KindsPickTheirMessages) {
    // Kinds 0 to 8 have their own messages; 9 and -1 lie outside that range and fall back to the
    // message of kind 1.
    struct Row {
        std::int32_t kind;
        const char* key;
    } rows[] = {
        {0, "Network Error"},         {1, "temporary error"},         {2, "server maintenance error"},
        {3, "store_not_found"},       {4, "section_not_found"},       {5, "not_accessible_section"},
        {6, "Stamp section is expired"}, {7, "Frame section is expired"}, {8, "Font is expired"},
        {9, "temporary error"},       {-1, "temporary error"},
    };
    std::set<std::string> texts;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        // One panel goes through all the rows, so each update has to replace the text, button
        // state and layout left by the previous one.
        panel->updateViewWithErrorType(row.kind);
        EXPECT_EQ(panel->messageLabel()->text(), SPXLocalizedString(row.key));
        EXPECT_EQ(panel->refreshButton()->isHidden(), row.kind != 0);
        expectStack();
        texts.insert(panel->messageLabel()->text());
    }
    // Eleven rows give nine texts because the two unknown kinds repeat one. A smaller number would
    // mean that two kinds cannot be told apart by the user.
    EXPECT_EQ(texts.size(), 9u) << "the nine kinds read nine different messages";
}

TEST_F(SPXStampListErrorViewTest, LongMessagesAreCutToTheBox) {
    // A narrow panel makes every message wrap onto many lines.
    auto narrow = SPXStampListErrorView::initWithFrame_delegate(Rect(0, 0, 60, 416), target);
    narrow->updateViewWithErrorType(SPXListErrorTypeServerMaintenance);
    EXPECT_LE(narrow->messageLabel()->frame().height(), 100);
    // The lower bound proves that the text really wrapped; a one-line label would pass the limit
    // of 100 without testing the cut.
    EXPECT_GT(narrow->messageLabel()->frame().height(), 40);
}

TEST_F(SPXStampListErrorViewTest, RefreshReachesTheObjectGivenAtCreation) {
    auto other = std::make_shared<RefreshCounter>();
    // Changing the delegate afterwards must not redirect the button: the tap still goes to the
    // object given at creation, and this one stays at 0.
    panel->setDelegate(other);
    // Converted to window coordinates for the injected tap, which takes in the panel's 44-point
    // offset. The button is visible because a new panel shows the network error.
    const auto button = panel->refreshButton()->convertRect_toView(panel->refreshButton()->bounds(), nullptr);
    platform::ui::EventInjector::tap({button.midX(), button.midY()});
    run(0.1);
    EXPECT_EQ(target->taps, 1);
    EXPECT_EQ(other->taps, 0);
}

}  // namespace

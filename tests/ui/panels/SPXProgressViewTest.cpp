/*
 * Checks a progress panel that shows a spinner or an icon above a message, with an optional second
 * row for an error code. Setting the type and texts measures the message and lays out the panel;
 * showing then unhides the parts that fit the type, fades the view in and, for a duration above 0,
 * schedules a hide. Neither hiding nor its fade removes the view from its parent, so one view
 * serves several messages in turn. The tests read frames for the layout and step the clock with
 * run() for the fades.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "PanelsTestSupport.h"
#include "foundation/NSStringSPXAdditions+Drawing.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "skin/SPXSkinManager+Common.h"
#include "ui/SPXProgressView.h"

using namespace panelstest;
using platform::graphics::Size;

namespace spx_progress_view_test {

class SPXProgressViewTest : public PanelsTest {
protected:
    void SetUp() override {
        PanelsTest::SetUp();
        progress = SPXProgressView::initWithFrame(Rect{0, 0, 320, 568});
        window->addSubview(progress);
    }

    // Measures with the message label's own font, so the expected widths follow the skin instead
    // of fixed numbers.
    float oneRowWidth(const std::string& text) const {
        return NSStringSPXAdditions::compatibleSizeWithFont(text, progress->stateMessage()->font()).width;
    }

    // Reads the presentation layer, which carries the value on screen in the middle of a fade;
    // alpha() gives the value that was set.
    float presentedAlpha() const { return progress->layer()->presentationLayer()->opacity(); }

    std::shared_ptr<SPXProgressView> progress;
};

}  // namespace spx_progress_view_test
using namespace spx_progress_view_test;

TEST_F(SPXProgressViewTest, StartsHiddenWithThePanelAndHiddenParts) {
    EXPECT_EQ(progress->alpha(), 0);
    // This is the frame before any message is set. The first layout centres the panel: at this
    // width it would then start at (320 - 105) / 2 = 107.5.
    EXPECT_EQ(progress->backgroundView()->frame(), (Rect{82.5f, 162.5f, 105, 105}));
    EXPECT_TRUE(progress->stateIcon()->isHidden());
    EXPECT_TRUE(progress->stateMessage()->isHidden());
    EXPECT_TRUE(progress->errorCode()->isHidden());
    EXPECT_TRUE(progress->activityIndicatorView()->isHidden());
    EXPECT_EQ(progress->stateMessage()->textColor(), SPXSkinManager::colorFromColorKey(10));
}

TEST_F(SPXProgressViewTest, ColumnIsAtLeast81AndAtMost231PointsWide) {
    const std::string texts[] = {"Copied", "Downloading the frame set", "A very long message that will not fit on one "
                                                                        "row of the panel and has to wrap onto more rows"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        progress->setViewType_withText_withText2(1, text, std::nullopt);
        const float v = oneRowWidth(text);
        // The text width loses its fraction and is held between 81 and 231; the panel adds 12 on
        // both sides. A text 150.6 wide gives a column of 150, a panel of 174 and a left edge of
        // 73.
        const float column = std::min(v <= 81 ? 81.0f : std::trunc(v), 231.0f);
        const int panelWidth = static_cast<int>(column + 24);
        EXPECT_EQ(progress->stateMessage()->frame().size.width, column);
        EXPECT_EQ(progress->stateMessage()->frame().origin, (Point{12, 62}));
        const Rect panel = progress->backgroundView()->frame();
        EXPECT_EQ(panel.size.width, panelWidth);
        EXPECT_EQ(panel.origin.x, (320.0f - panelWidth) / 2);
        EXPECT_EQ(panel.origin.y, (568 - panel.size.height) / 2);
        // Whole-number division drops the half point, so a panel of 174 puts the icon at 129 / 2 =
        // 64.
        EXPECT_EQ(progress->stateIcon()->frame(), (Rect{static_cast<float>((panelWidth - 45) / 2), 22, 45, 33}));
    }
    // These two checks make sure that the sample texts really reach the lower and the upper limit
    // in the current font.
    EXPECT_LE(oneRowWidth(texts[0]), 81) << "the short text keeps the minimum column";
    EXPECT_GT(oneRowWidth(texts[2]), 231) << "the long text wraps";
    progress->setViewType_withText_withText2(1, texts[2], std::nullopt);
    EXPECT_EQ(progress->backgroundView()->frame().size.width, 255);
    EXPECT_GT(progress->stateMessage()->frame().size.height, 20) << "several rows";
}

TEST_F(SPXProgressViewTest, HeightStacksTopMessageSecondRowAndBottomMargin) {
    progress->setViewType_withText_withText2(0, "Saving", std::nullopt);
    const float t = progress->stateMessage()->frame().size.height;
    const float progressHeight = progress->backgroundView()->frame().size.height;
    // The message starts at 66 under the spinner, and the sum loses its fraction before the bottom
    // margin of 22 is added: a text 19.1 high gives 85 + 22 = 107.
    EXPECT_EQ(progressHeight, static_cast<int>(66 + t) + 22);
    const int panelWidth = static_cast<int>(progress->backgroundView()->frame().size.width);
    EXPECT_EQ(progress->activityIndicatorView()->frame(),
              (Rect{static_cast<float>((panelWidth - 37) / 2), 22, 37, 37}));

    progress->setViewType_withText_withText2(2, "Network Error", std::nullopt);
    const float without = progress->backgroundView()->frame().size.height;
    EXPECT_EQ(progress->errorCode()->text(), "");
    progress->setViewType_withText_withText2(2, "Network Error", "(-1009)");
    const float with = progress->backgroundView()->frame().size.height;
    // The error code adds a fixed row of 20 across the full panel width, directly above the bottom
    // margin, and leaves the rest of the layout alone.
    EXPECT_EQ(with, without + 20);
    EXPECT_EQ(progress->errorCode()->text(), "(-1009)");
    const Rect row = progress->errorCode()->frame();
    EXPECT_EQ(row.size, (Size{progress->backgroundView()->frame().size.width, 20}));
    EXPECT_EQ(row.origin.y, with - 22 - 20);
}

TEST_F(SPXProgressViewTest, NilMessageGivesTheSmallestPanel) {
    progress->setViewType_withText_withText2(0, std::nullopt, std::nullopt);
    // No text means the minimum column and no height, so the panel is 81 + 24 = 105 wide and 66 +
    // 0 + 22 = 88 high.
    EXPECT_EQ(progress->stateMessage()->frame(), (Rect{12, 66, 81, 0}));
    EXPECT_EQ(progress->backgroundView()->frame().size, (Size{105, 88}));
    EXPECT_EQ(progress->stateMessage()->text(), "");
}

TEST_F(SPXProgressViewTest, IconFollowsTheType) {
    // Runs a skin binding on a throwaway image view to learn which picture it sets, so the test
    // needs no file names.
    auto probe = [](void (*binding)(const SPXSkinManager::ViewPtr&)) {
        auto view = std::make_shared<platform::ui::ImageView>();
        binding(view);
        return view->image();
    };
    const auto check = probe(&SPXSkinManager::setCommonAlertIconCheck);
    const auto exclam = probe(&SPXSkinManager::setCommonAlertIconExclam);
    struct Case {
        std::int32_t type;
        std::shared_ptr<platform::graphics::Image> expected;
    };
    // Type 1 gets the check mark. Type 7 stands for a value with no case of its own and gets the
    // same icon as type 2.
    for (const auto& c : {Case{1, check}, Case{2, exclam}, Case{7, exclam}}) {
        SCOPED_TRACE(c.type);
        progress->setViewType_withText_withText2(c.type, "Done", std::nullopt);
        const auto shown = progress->stateIcon()->image();
        // Both must have a picture or both must lack one; sizes are compared only when there is
        // something to measure.
        EXPECT_EQ(shown == nullptr, c.expected == nullptr);
        if (shown && c.expected) { EXPECT_EQ(shown->size(), c.expected->size()); }
        progress->showWithDuration(0);
        EXPECT_FALSE(progress->stateIcon()->isHidden());
        EXPECT_TRUE(progress->activityIndicatorView()->isHidden());
        EXPECT_FALSE(progress->stateMessage()->isHidden());
    }
}

TEST_F(SPXProgressViewTest, ShowWithDurationHidesAfterItAndZeroKeepsThePanel) {
    progress->setViewType_withText_withText2(0, "Loading", std::nullopt);
    progress->showWithDuration(0);
    EXPECT_TRUE(progress->activityIndicatorView()->isAnimating());
    EXPECT_FALSE(progress->activityIndicatorView()->isHidden());
    EXPECT_TRUE(progress->stateIcon()->isHidden());
    // Halfway through the 0.3-second fade the presented value lies strictly between 0 and 1. The
    // next 0.2 seconds carry it past the end.
    run(0.15);
    EXPECT_GT(presentedAlpha(), 0);
    EXPECT_LT(presentedAlpha(), 1) << "fading in over 0.3 s";
    run(0.2);
    EXPECT_FLOAT_EQ(presentedAlpha(), 1);
    run(100);
    EXPECT_FLOAT_EQ(progress->alpha(), 1) << "duration 0 waits for hide";
    progress->hide();
    run(0.35);
    EXPECT_FLOAT_EQ(presentedAlpha(), 0);
    EXPECT_EQ(progress->superview(), window) << "hiding leaves the view in place";

    progress->setViewType_withText_withText2(2, "Network Error", "(-1001)");
    progress->showWithDuration(3);
    // Just before the 3 seconds are over the panel is still fully set; at 3.4 seconds the
    // scheduled hide has come and its fade has ended.
    run(2.9);
    EXPECT_FLOAT_EQ(progress->alpha(), 1);
    run(0.5);
    EXPECT_FLOAT_EQ(presentedAlpha(), 0);
}

TEST_F(SPXProgressViewTest, LaterShowDoesNotCancelAnEarlierHide) {
    progress->setViewType_withText_withText2(2, "Network Error", std::nullopt);
    progress->showWithDuration(3);
    run(2);
    progress->setViewType_withText_withText2(0, "Retrying", std::nullopt);
    // Shown at second 2 without a hide of its own. The hide scheduled by the first show is still
    // pending for second 3, and the clock stops at 3.5.
    progress->showWithDuration(0);
    run(1.5);
    EXPECT_FLOAT_EQ(progress->alpha(), 0) << "the first show's hide came at its time";
}

TEST_F(SPXProgressViewTest, ReleasingTheViewCancelsItsPendingHide) {
    std::weak_ptr<SPXProgressView> weak = progress;
    progress->setViewType_withText_withText2(1, "Copied", std::nullopt);
    progress->showWithDuration(2);
    run(0.5);
    // The window and the fixture both own the view, so both references have to go before it can be
    // released.
    progress->removeFromSuperview();
    progress.reset();
    EXPECT_TRUE(weak.expired()) << "a pending hide does not keep the view alive";
    // Passes second 2, when the hide was due, with the view already destroyed.
    run(3);  // the cancelled hide must not run
    EXPECT_TRUE(weak.expired());
}

TEST_F(SPXProgressViewTest, ViewMadeWithoutItsFactoryBuildsItsPartsOnFirstUse) {
    // Made by hand (no init step): laying it out used to reach parts that did not exist.
    auto plain = std::make_shared<SPXProgressView>(Rect{0, 0, 320, 568});
    window->addSubview(plain);
    plain->setViewType_withText_withText2(0, std::nullopt, std::nullopt);
    ASSERT_TRUE(plain->backgroundView());
    EXPECT_EQ(plain->backgroundView()->frame().size, (Size{105, 88}));
    plain->showWithDuration(0);
    EXPECT_TRUE(plain->activityIndicatorView()->isAnimating());

    // The other way in: showing before any text was set must build the parts too. This view has no
    // parent, so the building does not depend on being in a window.
    auto shownFirst = std::make_shared<SPXProgressView>(Rect{0, 0, 320, 568});
    shownFirst->showWithDuration(0);
    ASSERT_TRUE(shownFirst->backgroundView());
    EXPECT_EQ(shownFirst->backgroundView()->subviews().size(), 4u) << "icon, two labels and the spinner";
}

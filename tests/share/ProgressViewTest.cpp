// The sharing settings page's result panel: the timed fade-out after the fade-in, the completion
// block run once after the fade, a later show replacing the block, and the icons of the types.
#include <gtest/gtest.h>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "share/ProgressView.h"
#include "foundation/SPXUtility.h"
#include "platform/foundation/DeviceProfile.h"

using platform::dispatch::RunLoop;

namespace progress_view_test {

// Fixture with one panel in a key window on a manual clock, so the tests can stop just before and
// just after a fade. The panel is built with the fixture object, before SetUp runs, and SetUp only
// adds it to the window.
class ProgressViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dispatch::Clock::setClock(clock);
        window = std::make_shared<platform::ui::Window>();
        window->makeKeyAndVisible();
        window->addSubview(panel);
    }
    void TearDown() override {
        // The fixture lets go of the panel and its window first, before the application, run loop
        // and clock they worked with are reset.
        panel.reset();
        window.reset();
        platform::ui::Application::sharedApplication().resetForTesting();
        RunLoop::resetForTesting();
        platform::dispatch::Clock::resetForTesting();
    }
    void run(double seconds) { RunLoop::main().runFor(seconds); }

    std::shared_ptr<platform::dispatch::ManualClock> clock = std::make_shared<platform::dispatch::ManualClock>(100.0);
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<ProgressView> panel = ProgressView::initWithFrame({0, 0, 320, 568});
};

}  // namespace progress_view_test
using namespace progress_view_test;

// Follows one timed show through three stops, at 3.25, 3.35 and 3.65 seconds. The fade-out is due
// at 3.3, the 3.0 asked for plus 0.3 for the fade-in, so the first two stops lie on either side of
// it.
TEST_F(ProgressViewTest, ATimedShowFadesOutAfterTheFadeInAndRunsItsBlockOnce) {
    int runs = 0;
    panel->setViewType_withText_withText2(2, std::string("Network Error"), std::string("-1009"));
    panel->showWithDuration_completion(3.0f, [&] { ++runs; });
    EXPECT_FLOAT_EQ(panel->alpha(), 1.0f);
    run(3.25);
    EXPECT_FLOAT_EQ(panel->alpha(), 1.0f) << "the fade-out began before 3.3 s";
    run(0.1);
    // Alpha already reads 0 just 0.05 s into the fade, since it holds the target value once the
    // animation starts. The end of the fade therefore has to be seen through the block, not
    // through alpha.
    EXPECT_FLOAT_EQ(panel->alpha(), 0.0f) << "no fade-out at 3.3 s";
    EXPECT_EQ(runs, 0) << "the block ran before the fade ended";
    run(0.3);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(panel->hasProgressCompletionBlock());
    // The block was dropped after it ran, so a second hide has nothing left to call and the count
    // stays at 1.
    panel->hide();
    run(0.5);
    EXPECT_EQ(runs, 1) << "a later hide ran the block again";
}

// A duration of 0 sets no timer, so the panel is still opaque after 10 seconds and goes only on
// hide. Type 0 shows the spinner and type 1 the icon, never both.
TEST_F(ProgressViewTest, AnUntimedShowStaysAndALaterShowReplacesTheBlock) {
    std::vector<std::string> ran;
    panel->setViewType_withText_withText2(0, std::string("Logging out"), std::nullopt);
    panel->showWithDuration_completion(0, [&] { ran.push_back("first"); });
    EXPECT_FALSE(panel->activityIndicatorView()->isHidden());
    EXPECT_TRUE(panel->stateIcon()->isHidden());
    run(10);
    EXPECT_FLOAT_EQ(panel->alpha(), 1.0f);
    panel->setViewType_withText_withText2(1, std::string("Done"), std::nullopt);
    panel->showWithDuration_completion(0, [&] { ran.push_back("second"); });
    EXPECT_TRUE(panel->activityIndicatorView()->isHidden());
    EXPECT_FALSE(panel->stateIcon()->isHidden());
    panel->hide();
    run(0.5);
    // Comparing the whole list checks two things at once: the second block ran once, and the first
    // ran neither when it was replaced nor at the hide.
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
}

// Before its first layout the panel waits in the middle of the main screen, whatever its height.
TEST(ProgressViewPlaceTest, BeforeTheFirstLayoutThePanelIsCentredOnTheScreen) {
    // Two of the sizes share the width 320, so between them only the expected y changes: 206.5 for
    // a height of 568 and 162.5 for 480.
    for (const auto& [width, height] : {std::pair{320.0f, 568.0f}, std::pair{375.0f, 667.0f}, std::pair{320.0f, 480.0f}}) {
        SCOPED_TRACE(height);
        platform::foundation::DeviceProfile profile;
        profile.screenWidth = width;
        profile.screenHeight = height;
        platform::foundation::DeviceProfile::overrideForTesting(profile);
        // Done in each pass after the override, so the panel is built with SPXUtility state made
        // for this screen size and not for the previous one.
        SPXUtility::resetForTesting();
        // The empty frame gives the panel no size of its own, so the position checked below can
        // only come from the screen.
        auto panel = ProgressView::initWithFrame({0, 0, 0, 0});
        ASSERT_TRUE(panel->backgroundView());
        const auto frame = panel->backgroundView()->frame();
        EXPECT_FLOAT_EQ(frame.origin.x, (width - 155) / 2);
        EXPECT_FLOAT_EQ(frame.origin.y, (height - 155) / 2);
        EXPECT_FLOAT_EQ(frame.size.width, 105);
        EXPECT_FLOAT_EQ(frame.size.height, 105);
    }
    // This test has no fixture to clean up after it, so the last overridden size is removed here
    // before other tests run.
    platform::foundation::DeviceProfile::resetForTesting();
    SPXUtility::resetForTesting();
}
